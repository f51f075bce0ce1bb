#pragma once

#include <cstdint>
#include <string>

namespace Ostrel {

// The text of an assertion report. Only the parts present are written (a text part is present
// when it is not null and not empty, the line when it is not 0), in this order:
//   "Assertion failed!\n\n"
//   "File: <file>\n"
//   "Line: <line>\n\n"
//   "Function: <function>\n\n"
//   "Expression: <expression>"
//   "\n\nDescription: <description>"
[[nodiscard]] std::string FormatAssertionMessage(const char* expression, const char* file,
                                                 int32_t line, const char* function,
                                                 const char* description);

// Logs the report at ERROR with the group DBG and returns; ending the process is the caller's
// step.
void ReportAssertion(const char* expression, const char* description, const char* file,
                     int32_t line, const char* function);

// A fatal fault: reports the code as the expression, with nothing else, and aborts at once.
// Nothing is cleaned up and nothing is returned to the host.
[[noreturn]] void FatalFault(const char* code);

// The codes the system raises through FatalFault.
inline constexpr const char kFaultIncompatibleHostApi[] = "KSQ-EECF0606";
inline constexpr const char kFaultUuidCreate[] = "KSQ-8B4DC795";
inline constexpr const char kFaultAwaitError[] = "KSQ-6D828C10";

}  // namespace Ostrel
