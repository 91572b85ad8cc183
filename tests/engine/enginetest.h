// Shared set-up of the engine tests: an engine on a fake host with the fake
// message table, a private temporary folder, and small file helpers.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "engine/calcengine.h"
#include "testing/fakehost.h"

namespace enginetest {

inline std::string dataPath(const std::string& name)
{
    return std::string(LSX_TEST_DATA_DIR) + "/engine/" + name;
}

inline std::string readBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void writeBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// A fresh folder per test, removed afterwards; its path ends with "/".
class TempDir {
public:
    TempDir()
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string("lsx_engine_") + (info ? info->test_suite_name() : "x") +
                           "_" + (info ? info->name() : "y") + "_" + std::to_string(::getpid());
        for (char& c : name)
            if (c == '/')
                c = '_';
        path_ = std::filesystem::temp_directory_path() / name;
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~TempDir() { std::filesystem::remove_all(path_); }
    std::string str() const { return path_.string() + "/"; }
    std::string file(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

// An engine on a fake host, with "M<n> #" messages and the protocol and
// list folders pointing at a private temporary folder.
class EngineTest : public ::testing::Test {
protected:
    EngineTest()
    {
        engine.aTexte = fakeMessageTable();
        host.files.protocolFolder = tmp.str();
        host.files.listFolder = tmp.str();
        host.protocolWritten = false;
    }

    std::string protocol() const { return readBytes(tmp.file("protocol_lsx.log")); }

    TempDir tmp;
    FakeHost host;
    CalcEngine engine{host};
};

} // namespace enginetest
