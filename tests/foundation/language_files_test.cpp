// Every language file of the built plugin holds the same messages, in the
// same order, each with the same printf conversions as the English one, so
// that GetMsg's number finds the same message and FormatMessage gets the
// arguments it is given in every language.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "services/host_services.hpp"
#include "tests/support/test_host.hpp"

namespace quibel::test {
namespace {

// The conversions of a printf format, in order ("%s", "%lld", ...); "%%" is
// none.
std::vector<std::string> ConversionsOf(const std::string& format) {
    std::vector<std::string> conversions;
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%') continue;
        const std::size_t start = i++;
        if (i < format.size() && format[i] == '%') continue;
        while (i < format.size() &&
               std::string_view("-+ #0123456789.*hlLqjzt").find(format[i]) != std::string_view::npos)
            ++i;
        conversions.push_back(format.substr(start, i + 1 - start));
    }
    return conversions;
}

struct LanguageCase {
    const char* language;
    const char* file;  // its name beside the plugin
};

constexpr LanguageCase kLanguages[] = {
    {"English", "quibel_en.lng"},
    {"Russian", "quibel_ru.lng"},
};

TEST(LanguageFiles, EachHoldsEveryMessageInOrderWithTheSameConversions) {
    const std::vector<std::string> english = ReadLanguageFile(TestHost::LanguageFile("English"));
    ASSERT_EQ(english.size(), static_cast<std::size_t>(MessageId::Count)) << "quibel_en.lng and MessageId differ";
    for (const LanguageCase& c : kLanguages) {
        SCOPED_TRACE(c.language);
        const std::string path = TestHost::LanguageFile(c.language);
        ASSERT_FALSE(path.empty()) << "no language file names " << c.language;
        EXPECT_EQ(path.substr(path.size() - std::string(c.file).size()), c.file);
        const std::vector<std::string> messages = ReadLanguageFile(path);
        ASSERT_EQ(messages.size(), english.size());
        for (std::size_t i = 0; i < messages.size(); ++i) {
            EXPECT_EQ(ConversionsOf(messages[i]), ConversionsOf(english[i]))
                << "message " << i << ": \"" << messages[i] << "\" for \"" << english[i] << "\"";
            EXPECT_FALSE(messages[i].empty() && !english[i].empty()) << "message " << i << " is empty";
        }
    }
}

TEST(LanguageFiles, ConversionsAreReadAsPrintfReadsThem) {
    EXPECT_EQ(ConversionsOf("r%lld to r%lld, 100%% %-5s"), (std::vector<std::string>{"%lld", "%lld", "%-5s"}));
    EXPECT_TRUE(ConversionsOf("no conversion %%").empty());
}

}  // namespace
}  // namespace quibel::test
