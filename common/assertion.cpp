/*
 * Builds the text of an assertion report and logs it. FatalFault goes through the same report with
 * a code as its expression, then aborts, while ReportAssertion returns to its caller.
 */
#include "common/assertion.h"

#include <cstdlib>

#include "common/log.h"

namespace Ostrel {
namespace {

// Null is tested first, so text[0] is never read through a null pointer.
bool Present(const char* text) { return text != nullptr && text[0] != '\0'; }

}  // namespace

std::string FormatAssertionMessage(const char* expression, const char* file, int32_t line,
                                   const char* function, const char* description) {
    std::string text = "Assertion failed!\n\n";
    if (Present(file)) {
        text.append("File: ").append(file).append("\n");
    }
    if (line != 0) {
        text.append("Line: ").append(std::to_string(line)).append("\n\n");
    }
    if (Present(function)) {
        text.append("Function: ").append(function).append("\n\n");
    }
    if (Present(expression)) {
        text.append("Expression: ").append(expression);
    }
    if (Present(description)) {
        text.append("\n\nDescription: ").append(description);
    }
    return text;
}

void ReportAssertion(const char* expression, const char* description, const char* file,
                     int32_t line, const char* function) {
    std::string text = FormatAssertionMessage(expression, file, line, function, description);
    // Passed as an argument to %s, so a percent sign in an expression such as a % b is not read as
    // a format directive.
    Log(kLogError, kLogGroupDbg, "%s", text.c_str());
}

void FatalFault(const char* code) {
    ReportAssertion(code, nullptr, nullptr, 0, nullptr);
    std::abort();
}

}  // namespace Ostrel
