// Deep copies of nested lists keep shared sub-lists shared and survive cycles.
#include "lib/arrays.h"

#include <gtest/gtest.h>

namespace {

// std::get throws std::bad_variant_access if the value does not hold a list.
AList sub(const AValue& v)
{
    return std::get<AList>(v.v);
}

TEST(Aclone2, CopiesValuesAndNestedLists)
{
    // A null list is copied as null; an empty list becomes a new, distinct empty list.
    EXPECT_EQ(ACLONE2(nullptr), nullptr);
    const AList empty = makeAList();
    const AList emptyCopy = ACLONE2(empty);
    ASSERT_NE(emptyCopy, nullptr);
    EXPECT_NE(emptyCopy, empty);
    EXPECT_TRUE(emptyCopy->empty());

    auto object = std::make_shared<int>(7);
    const AList inner = makeAList();
    inner->push_back(AValue("text"));
    const AList list = makeAList();
    *list = {AValue(1.5),   AValue("abc"),   AValue(true),
             AValue(inner), AValue(AList{}), AValue(std::shared_ptr<void>(object)),
             AValue()};
    const AList copy = ACLONE2(list);
    ASSERT_EQ(copy->size(), 7u);
    EXPECT_EQ(std::get<double>((*copy)[0].v), 1.5);
    EXPECT_EQ(std::get<std::string>((*copy)[1].v), "abc");
    EXPECT_EQ(std::get<bool>((*copy)[2].v), true);
    EXPECT_NE(sub((*copy)[3]), inner);                                 // a new sub-list ...
    EXPECT_EQ(std::get<std::string>((*sub((*copy)[3]))[0].v), "text"); // ... with the same contents
    // A null sub-list stays null rather than becoming an empty list.
    EXPECT_EQ(sub((*copy)[4]), nullptr);
    EXPECT_EQ(std::get<std::shared_ptr<void>>((*copy)[5].v), object); // objects stay references
    EXPECT_TRUE(std::holds_alternative<std::monostate>((*copy)[6].v));

    // Changing the original after copying leaves the copy's own sub-list as it was.
    std::get<std::string>((*inner)[0].v) = "changed";
    EXPECT_EQ(std::get<std::string>((*sub((*copy)[3]))[0].v), "text");
}

TEST(Aclone2, SharedSubListsStaySharedAndCyclesEnd)
{
    const AList x = makeAList(1);
    const AList list = makeAList();
    *list = {AValue(x), AValue(x)};
    const AList copy = ACLONE2(list);
    // Two entries pointing at one sub-list become two entries pointing at one new copy of it.
    EXPECT_EQ(sub((*copy)[0]), sub((*copy)[1]));
    EXPECT_NE(sub((*copy)[0]), x);

    const AList cyclic = makeAList(2);
    (*cyclic)[0] = AValue(cyclic);
    const AList cycleCopy = ACLONE2(cyclic);
    // A list that contains itself yields a copy that contains the copy, and the clone still
    // terminates.
    EXPECT_EQ(sub((*cycleCopy)[0]), cycleCopy);
    (*cyclic)[0] = AValue(); // break the cycles so the lists are freed
    (*cycleCopy)[0] = AValue();
}

} // namespace
