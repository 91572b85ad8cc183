// Nested lists of dynamic values and their deep copy.
//
// A list is shared by reference (AList, a shared pointer), so one sub-list may
// stand in several places and a list may even contain itself. An empty
// reference (nullptr) is "no list".
#pragma once

#include <memory>
#include <string>
#include <variant>
#include <vector>

struct AValue;
using AList = std::shared_ptr<std::vector<AValue>>;

// An element: nothing, a number, a text, a logical, a list, or a reference to
// any other object (copied as a reference).
struct AValue {
    std::variant<std::monostate, double, std::string, bool, AList, std::shared_ptr<void>> v;

    AValue() = default;
    AValue(double d) : v(d) {}
    AValue(int i) : v(static_cast<double>(i)) {}
    AValue(std::string s) : v(std::move(s)) {}
    AValue(const char* s) : v(std::string(s)) {}
    AValue(bool b) : v(b) {}
    AValue(AList l) : v(std::move(l)) {}
    AValue(std::shared_ptr<void> o) : v(std::move(o)) {}
};

// A new list of `n` empty elements.
AList makeAList(std::size_t n = 0);

// A deep copy of the list: every sub-list is copied once, sub-lists shared in
// the source stay shared in the copy, and a list that contains itself or one
// of its ancestors is copied without endless recursion. Texts and numbers are
// copied, objects stay references. An empty reference gives an empty
// reference. (A list that contains itself keeps itself alive, and so does its
// copy: break such cycles when the lists are no longer needed.)
AList ACLONE2(const AList& list);
