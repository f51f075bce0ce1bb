#pragma once

// A test fixture for readers that must not follow the process's locale: LC_NUMERIC is switched
// to a locale whose decimal point is "," for the test's lifetime. When a Linux system has none
// installed, one is built with localedef into a temporary directory; the test is skipped when
// neither works.

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <fstream>
#include <string>

namespace Ostrel::Testing {

class CommaLocaleTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = std::setlocale(LC_NUMERIC, nullptr);
#if defined(_WIN32)
        const char* const names[] = {"German_Germany.1252", "French_France.1252", "de-DE"};
#else
        const char* const names[] = {"de_DE.UTF-8", "de_DE.utf8", "de_DE", "fr_FR.UTF-8", "fr_FR"};
#endif
        for (const char* name : names) {
            if (TrySet(name)) {
                return;
            }
        }
        if (!Generate()) {
            GTEST_SKIP() << "no locale with a \",\" decimal point is installed and localedef could "
                            "not build one";
        }
    }

    void TearDown() override {
        std::setlocale(LC_NUMERIC, saved_.c_str());
#if !defined(_WIN32)
        if (setLocPath_) {
            unsetenv("LOCPATH");
        }
#endif
    }

private:
    static bool TrySet(const char* name) {
        return std::setlocale(LC_NUMERIC, name) != nullptr &&
               std::string(std::localeconv()->decimal_point) == ",";
    }

    bool Generate() {
#if defined(_WIN32)
        return false;  // every Windows system has the locales above
#else
        const std::string directory = ::testing::TempDir() + "kiv_comma_locale";
        const std::string source = directory + ".src";
        std::ofstream(source) << "LC_NUMERIC\ndecimal_point \",\"\nthousands_sep \".\"\n"
                                 "grouping 3;3\nEND LC_NUMERIC\n";
        const std::string command = "mkdir -p '" + directory + "' && localedef -c -i '" + source +
                                    "' -f UTF-8 '" + directory + "/kiv_comma' >/dev/null 2>&1";
        const int status = std::system(command.c_str());  // warnings make it non-zero
        (void)status;
        setenv("LOCPATH", directory.c_str(), 1);
        setLocPath_ = true;
        return TrySet("kiv_comma");
#endif
    }

    std::string saved_;
    bool setLocPath_ = false;
};

}  // namespace Ostrel::Testing
