// A tag registry built from the built-in tag tables, for tests that read
// real files: every File, EXIF, IPTC and XMP tag with its id, type and
// counts. Formatters and Exiv2's texts are left out.
#pragma once

#include <memory>

#include "imilib/tagsregistryserver.h"
#include "imilib/tagtables/tagtabledata.h"
#include "imilib/xmppropertymap.h"

namespace testutil {

inline std::unique_ptr<IMILib::CTagsRegistryServer> BuildTableRegistry()
{
    using namespace IMILib;
    FillXmpPropertyMaps();
    auto server = std::make_unique<CTagsRegistryServer>();
    CTagsRegistryServer& s = *server;
    s.SetCurrentNode(s.FindNodeByPath("/"));
    for (const TagTables::FamilyRow& family : TagTables::Families()) {
        s.PushNode(s.AddContainer(family.id, family.name, family.description));
        for (const TagTables::GroupRow& group : family.groups) {
            s.PushNode(s.AddContainer(group.id, group.name, group.description));
            for (const TagTables::TagRow& tag : group.tags) {
                if (tag.valueSource == TagTables::ValueSource::OwnValues) {
                    auto node = s.AddEnum(tag.id, tag.name, tag.type, tag.flags, tag.minCount, tag.maxCount);
                    for (const TagTables::EnumValue& v : tag.valueTexts)
                        node->AddValue(v.value, v.text);
                } else {
                    s.AddTag(tag.id, tag.name, tag.type, tag.flags, tag.minCount, tag.maxCount);
                }
            }
            s.PopNode();
        }
        s.PopNode();
    }
    return server;
}

} // namespace testutil
