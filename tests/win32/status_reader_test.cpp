// The status reader with the system's XmlLite: the same documents as on
// Linux, each read from a file.
#include <gtest/gtest.h>

#include "svn/status_reader.hpp"
#include "tests/support/status_xml_cases.hpp"
#include "tests/win32/win32_test_support.hpp"

namespace quibel::win32test {
namespace {

TEST(Win32StatusReader, EachDocumentGivesItsRecordsOrAnError) {
    TemporaryFolder folder;
    for (const test::StatusXmlCase& c : test::StatusXmlCases()) {
        // Cases with this flag are passed over, so nothing is checked about how this reader treats
        // them.
        if (c.controlCharacterNames) continue;
        SCOPED_TRACE(std::string(c.name));
        // All cases share one path; WriteBytes truncates, so a short document keeps no tail of a
        // longer one before it.
        const std::string path = folder.File("status.xml");
        WriteBytes(path, c.xml);
        auto list = ReadStatusList(path);
        // A mismatch ends the whole test, not just this case. The error is read only when there is
        // one.
        ASSERT_EQ(list.ok(), c.readable) << (list.ok() ? "" : list.error().Describe());
        // An expected failure has no records to compare.
        if (!list.ok()) continue;
        std::vector<std::string> described;
        for (const StatusRecord& record : list.value()) described.push_back(test::DescribeRecord(record));
        EXPECT_EQ(described, c.records);
    }
}

TEST(Win32StatusReader, AFileThatCannotBeReadIsAnError) {
    TemporaryFolder folder;
    auto list = ReadStatusList(folder.File("absent.xml"));
    ASSERT_FALSE(list.ok());
    // The error has to name the file.
    EXPECT_NE(list.error().Describe().find("absent.xml"), std::string::npos);
}

}  // namespace
}  // namespace quibel::win32test
