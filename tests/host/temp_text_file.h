#pragma once

// A text written to a file of the test's own for as long as the test holds it. The name carries
// the test's suite, its name and the process, so that tests running at once (ctest's parallel
// runs, or another checkout's on the same machine) never read or remove each other's files.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#ifdef _WIN32
#include <process.h>
#define KIV_TEST_PROCESS_ID _getpid
#else
#include <unistd.h>
#define KIV_TEST_PROCESS_ID getpid
#endif

namespace Ostrel::Host {

// The path of a temporary file of this test and process; stem ends the name (say "_tour.json").
inline std::string TestTempPath(const std::string& stem) {
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    return testing::TempDir() + test->test_suite_name() + "." + test->name() + "-" +
           std::to_string(KIV_TEST_PROCESS_ID()) + stem;
}

class TempTextFile {
public:
    // stem: what ends the file's name, e.g. "_tour.json", or a second file's own ending.
    explicit TempTextFile(const std::string& text, const std::string& stem = ".json")
        : path_(TestTempPath(stem)) {
        std::ofstream(path_) << text;
    }
    ~TempTextFile() { std::remove(path_.c_str()); }
    TempTextFile(const TempTextFile&) = delete;
    TempTextFile& operator=(const TempTextFile&) = delete;

    const std::string& Path() const { return path_; }
    // The file's name without its folder, as a file beside it names it.
    std::string Name() const { return path_.substr(path_.find_last_of("/\\") + 1); }

private:
    std::string path_;
};

}  // namespace Ostrel::Host

#undef KIV_TEST_PROCESS_ID
