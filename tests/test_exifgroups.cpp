#include <gtest/gtest.h>

#include <exiv2/exiv2.hpp>
#include <set>
#include <string>

#include "imilib/exifgroups.h"

using namespace IMILib;

namespace {

TEST(ExifGroupsTest, FixedNumbers)
{
    struct Case {
        int group;
        const char* name;
    };
    const Case cases[] = {{1, "Image"},      {2, "Photo"},  {3, "GPSInfo"}, {4, "Iop"},     {5, "Thumbnail"},
                          {11, "MakerNote"}, {12, "Canon"}, {26, "Nikon3"}, {48, "Pentax"}, {50, "Sony1"}};
    for (const auto& c : cases) {
        EXPECT_STREQ(ExifGroupToExiv2(c.group), c.name);
        EXPECT_EQ(ExifGroupFromExiv2(c.name), c.group);
    }
    EXPECT_EQ(ExifGroupFromExiv2("Sony2"), 50);
    EXPECT_EQ(ExifGroupFromExiv2("PentaxDng"), 48);
    EXPECT_EQ(ExifGroupFromExiv2("NoSuchGroup"), 0);
    EXPECT_EQ(ExifGroupToExiv2(0), nullptr);
    EXPECT_EQ(ExifGroupToExiv2(255), nullptr);
}

TEST(ExifGroupsTest, EveryExiv2GroupHasOneStableNumber)
{
    std::set<std::string> ours;
    for (const auto& g : ExifGroupNames()) {
        EXPECT_TRUE(ours.insert(g.exiv2).second) << g.exiv2 << " listed twice";
        EXPECT_GT(g.group, 0);
        EXPECT_LT(g.group, 256);
    }
    // Every group the installed Exiv2 reports is covered, so no datum is dropped
    // for want of a number; every name we list is one Exiv2 knows from the
    // release on that the table gives, and none before.
    std::set<std::string> exiv2;
    for (const Exiv2::GroupInfo* gi = Exiv2::ExifTags::groupList(); gi && gi->tagList_; ++gi) {
        exiv2.insert(gi->groupName_);
        EXPECT_NE(ExifGroupFromExiv2(gi->groupName_), 0) << gi->groupName_;
    }
    for (const auto& g : ExifGroupNames())
        EXPECT_EQ(exiv2.count(g.exiv2) == 1, Exiv2::testVersion(0, g.exiv2Minor, 0)) << g.exiv2;
}

} // namespace
