/*
 * Builds failures that carry a code, a finished message and the separate texts behind it. The
 * public overloads differ in the number of texts and in whether a code is given; without one it is
 * 0. All of them end in one template.
 */
#include "plugin/failure_builders.h"

#include "binding/failure/format_named.h"
#include "common/format.h"

namespace Ostrel {
namespace {

// FormatNamed fills the fields and writes a positional form of the format, which Format then fills
// with the same texts. Their order must therefore follow the placeholders.
template <class... Texts>
Failure BuildFailure(int32_t code, const char* format, const Texts&... texts) {
    Failure failure;
    failure.SetErrorCode(code);
    FailureField arguments[] = {FailureField::String(texts)...};
    std::string positional;
    FormatNamed(format, arguments, sizeof...(Texts), positional, failure.Fields());
    failure.SetMessage(Format(positional.c_str(), texts...));
    return failure;
}

}  // namespace

Failure MakeFailure(const char* format, const std::string& first) {
    return BuildFailure(0, format, first);
}

Failure MakeFailure(const char* format, const std::string& first, const std::string& second) {
    return BuildFailure(0, format, first, second);
}

Failure MakeFailure(const char* format, const std::string& first, const std::string& second,
                    const std::string& third) {
    return BuildFailure(0, format, first, second, third);
}

Failure MakeFailure(int32_t code, const char* format, const std::string& first,
                    const std::string& second, const std::string& third) {
    return BuildFailure(code, format, first, second, third);
}

}  // namespace Ostrel
