#include "base/ServiceHost.h"

#include <gtest/gtest.h>

namespace {

// The service's command line is read back into words by the program's start-up
// (CommandLineToArgvW): a program path in Program Files, a settings file in a folder
// with a blank and a Chinese name, and the words that need its escapes.
TEST(ServiceHostTest, CommandLineTextReadsBackAsTheWords) {
    struct Case {
        const char* name;
        std::vector<std::string> words;
        std::string line;
    };
    const Case cases[] = {
        {"plain",
         {"lumochron-cli.exe", "run", "--service", "Lumochron"},
         "lumochron-cli.exe run --service Lumochron"},
        {"blank_in_path",
         {"C:\\Program Files\\Lumochron\\lumochron-cli.exe", "--config", "C:\\校时 程序\\Set.ini"},
         "\"C:\\Program Files\\Lumochron\\lumochron-cli.exe\" --config \"C:\\校时 程序\\Set.ini\""},
        // Backslashes escape only before a quote: inside a word they stand as they are,
        // before the closing quote they are doubled.
        {"backslash_inside", {"C:\\dir\\", "a\\b"}, "C:\\dir\\ a\\b"},
        {"backslash_before_closing_quote", {"C:\\my dir\\"}, "\"C:\\my dir\\\\\""},
        {"quote", {"say \"hi\""}, "\"say \\\"hi\\\"\""},
        {"backslash_before_quote", {"a\\\"b"}, "\"a\\\\\\\"b\""},
        {"tab", {"a\tb"}, "\"a\tb\""},
        {"empty", {"run", ""}, "run \"\""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CommandLineText(c.words), c.line) << c.name;
    }
}

}  // namespace
