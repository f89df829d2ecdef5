/*
 * Turns the constant rows of one family into nodes of the tag registry. BuildFamily walks the
 * family, its groups and their tags in table order, and keeps the registry's current node in step:
 * it pushes each container before adding its children and pops it afterwards. AddRow creates one
 * plain or enumerated tag under whatever node is current, so it only makes sense between a group's
 * push and its pop.
 */
#include "imilib/tagtables/tagtablebuilder.h"

#include "imilib/tagsregistryserver.h"
#include "imilib/tagtables/exifformatters.h"
#include "imilib/tagtables/exiv2valuetexts.h"

namespace IMILib::TagTables {

namespace {

// Enumerated rows become enum nodes filled with the row's value texts in table order. If the
// server returns a null node, the values and the converters are both skipped; the description
// string stays alive for all the Add calls.
void AddRow(CTagsRegistryServer& server, int family, const GroupRow& group, const TagRow& row, int id)
{
    const std::string description = RowDescription(family, group, row);
    const char* desc = description.c_str();
    CImiRef<CTagsRegNodeTag> tag;
    if (row.IsEnumerated()) {
        CImiRef<CTagsRegNodeEnum> node =
            server.AddEnum(id, row.name, row.type, row.flags, row.minCount, row.maxCount, desc);
        if (node) {
            for (const EnumValue& v : row.valueTexts)
                node->AddValue(v.value, v.text);
            if (row.valueSource == ValueSource::Exiv2Printer)
                node->SetValueTextSource(Exiv2PrinterValueSource(), &row);
        }
        tag = node;
    } else {
        tag = server.AddTag(id, row.name, row.type, row.flags, row.minCount, row.maxCount, desc);
    }
    if (tag && row.HasConverters())
        tag->SetConverters(FormatterOf(row.format), ParserOf(row.parse), FormatterOf(row.display));
}

} // namespace

void BuildFamily(const FamilyRow& family, RowIdFunction rowId)
{
    CTagsRegistryServer* server = CTagsRegistryServer::GetInstance();
    if (!server)
        return;
    // Whatever an earlier builder left on the stack, this family goes under the root.
    server->SetCurrentNode(server->FindNodeByPath("/"));
    server->PushNode(server->AddContainer(family.id, family.name, family.description));
    for (const GroupRow& group : family.groups) {
        server->PushNode(server->AddContainer(group.id, group.name, group.description));
        for (const TagRow& row : group.tags)
            AddRow(*server, family.id, group, row, rowId ? rowId(group, row) : row.id);
        server->PopNode();
    }
    server->PopNode();
}

} // namespace IMILib::TagTables
