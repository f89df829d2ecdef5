// The value editors of the property list: which tag gets which editor, the
// enumeration's offered values, parsing and storing in each editor, the
// rational editor's numbers and range, and the frame's double-click entry.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>

#include "app/appmessages.h"
#include "app/editing/valueeditors.h"
#include "app/mainframe.h"
#include "imilib/imiimage.h"
#include "imilib/imivars.h"
#include "imilib/tagsregnode.h"
#include "res/resource.h"
#include "tests/support/editdialog_testutil.h"
#include "tests/support/mainframeaccess_testutil.h"

using namespace IMILib;
using edittest::Control;
using edittest::OnModal;

namespace {

// Members used here but not declared, such as registry, boxes, beeps, Id, Put, PutValue and
// Modified, come from EditDialogTest.
class ValueEditorTest : public edittest::EditDialogTest {
protected:
    template <class D>
    void Start(D& dialog)
    {
        // CreateDialog runs the editor's initialisation. An editor may end itself there (the
        // rational one does for a value that is no fraction), and such a dialog is not shown.
        dialog.CreateDialog();
        if (!dialog.IsEnded())
            dialog.show();
    }
    static void Click(QWidget* root, int id)
    {
        auto* button = Control<QAbstractButton>(root, id);
        ASSERT_TRUE(button) << id;
        button->click();
    }
    // The value's text from ToString with argument 0. It is empty when the tag has no value.
    std::string Full(const CImiMetadata& md, const char* path) const
    {
        std::string text;
        const CImiRef<CImiVar> v = md.GetValue(Id(path));
        if (v)
            v->ToString(text, 0);
        return text;
    }
    // A tag with no item counts as not modified.
    bool IsModified(const CImiMetadata& md, const char* path) const
    {
        const CImiMetadataItem* item = md.GetAt(md.FindItem(Id(path)));
        return item && item->IsModified();
    }
};

// Maps tag paths to the editor kind expected for each.
TEST_F(ValueEditorTest, EditorByKindAndType)
{
    const struct {
        const char* path;
        ValueEditorKind kind;
    } cases[] = {
        {"/Exif/Image/Orientation", ValueEditorKind::Enum},
        {"/Exif/Gps/LatitudeRef", ValueEditorKind::Enum},
        {"/Exif/Image/Model", ValueEditorKind::String},
        {"/Exif/Photo/UserComment", ValueEditorKind::String},
        {"/Exif/Photo/ExposureTime", ValueEditorKind::Rational},
        {"/Exif/Photo/ExposureBias", ValueEditorKind::Rational},
        {"/Exif/Image/ImageWidth", ValueEditorKind::Integer},
        {"/Exif/Photo/ISOSpeedRatings", ValueEditorKind::Integer},
        {"/Exif/Image/DateTime", ValueEditorKind::String},
        {"/Iptc/Application/DateCreated", ValueEditorKind::None},
        {"/Iptc/Application/TimeCreated", ValueEditorKind::None},
        {"/Xmp/Dublin Core Schema/Title", ValueEditorKind::None},
        // ReadOnly and System tags are never written: no editor would change a file.
        {"/File/Main/DateLastWrite", ValueEditorKind::NeverStored},
        {"/File/Main/FileName", ValueEditorKind::NeverStored},
        {"/Exif/Image/SamplesPerPixel", ValueEditorKind::NeverStored},
        {"/Exif/Image/StripOffsets", ValueEditorKind::NeverStored},
    };
    for (const auto& c : cases) {
        const ImiTagId id = Id(c.path);
        // A zero id means the path is not in the registry, which would make the case meaningless.
        ASSERT_NE(id, 0u) << c.path;
        EXPECT_EQ(ChooseValueEditor(id), c.kind) << c.path;
    }
    // Category rows carry group ids; an empty row carries 0.
    EXPECT_EQ(ChooseValueEditor(0x0201), ValueEditorKind::None);
    EXPECT_EQ(ChooseValueEditor(2), ValueEditorKind::None);
    EXPECT_EQ(ChooseValueEditor(0), ValueEditorKind::None);
    EXPECT_EQ(ChooseValueEditor(0x0201ABCD), ValueEditorKind::None);
}

TEST_F(ValueEditorTest, EnumOffersItsPairsSortedAndStoresASelectionAtOnce)
{
    const ImiTagId id = Id("/Exif/Image/Orientation");
    auto* node = ImiDynamicCast<CTagsRegNodeEnum>(registry->FindNodeById(id).Get());
    ASSERT_TRUE(node);
    // A value listed twice is offered once, with its later text.
    node->AddValue(1, "top, left (upright)");
    CImiMetadata md;
    Put(md, "/Exif/Image/Orientation", "6");
    Put(md, "/Exif/Image/Model", "EOS 5D");
    EditMetadataEnumType dialog(id, &md);
    Start(dialog);
    edittest::MaybeGrab(&dialog, QStringLiteral("enum-editor"));
    EXPECT_EQ(dialog.windowTitle(),
              QStringLiteral("Edit <Orientation> tag. The tag has a data type of ENUM."));
    EXPECT_EQ(Control<QPlainTextEdit>(&dialog, IDC_ENUM_DESCRIPTION)->toPlainText().toStdString(),
              node->GetDescription());
    auto* list = Control<QComboBox>(&dialog, IDC_ENUM_VALUE);
    // Each item's data is an enumeration value, and its text must be the offered text for that
    // value.
    const std::vector<TagsRegEnumValue> offered = node->GetOfferedValues();
    ASSERT_EQ(list->count(), static_cast<int>(offered.size()));
    QStringList texts;
    for (int i = 0; i < list->count(); ++i) {
        texts << list->itemText(i);
        const int value = list->itemData(i).toInt();
        const auto it = std::find_if(offered.begin(), offered.end(),
                                     [&](const TagsRegEnumValue& v) { return v.value == value; });
        ASSERT_NE(it, offered.end());
        EXPECT_EQ(list->itemText(i).toStdString(), it->text);
    }
    EXPECT_EQ(texts.count(QStringLiteral("top, left (upright)")), 1);
    QStringList sorted = texts;
    // A stable case-insensitive sort of the shown texts must leave their order unchanged. So the
    // list is already in case-insensitive ascending order.
    std::stable_sort(sorted.begin(), sorted.end(), [](const QString& a, const QString& b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    EXPECT_EQ(texts, sorted);
    std::string shown;
    // The selection shows the text that belongs to the stored value 6.
    ASSERT_TRUE(node->FindValueText(6, shown));
    EXPECT_EQ(list->currentText().toStdString(), shown);

    // The same item again stores nothing; another one is stored at once.
    list->setCurrentIndex(list->currentIndex());
    EXPECT_FALSE(IsModified(md, "/Exif/Image/Orientation"));
    // Selecting value 3 stores it at once, without OK.
    list->setCurrentIndex(list->findData(3));
    EXPECT_TRUE(IsModified(md, "/Exif/Image/Orientation"));
    EXPECT_EQ(Full(md, "/Exif/Image/Orientation"), "3");
    // Cancel does not take it back.
    Click(&dialog, IDCANCEL);
    EXPECT_EQ(dialog.result(), IDCANCEL);
    EXPECT_EQ(Full(md, "/Exif/Image/Orientation"), "3");
    EXPECT_FALSE(IsModified(md, "/Exif/Image/Model"));
}

TEST_F(ValueEditorTest, EnumOffersTheLibrarysTextsForMakerNoteValues)
{
    // A maker-note enumeration whose texts come from Exiv2's printer.
    CTagsRegNodeEnum* found = nullptr;
    // Looks for an enumeration node with a text source whose offered list exceeds its own value
    // count by at least two, so the extra texts can only come from that source.
    for (CTagsRegNodeIterator it(registry->GetRoot(), IMI_RUNTIME_CLASS(CTagsRegNodeEnum)); it.IsValid();
         it.MoveNext()) {
        auto* e = static_cast<CTagsRegNodeEnum*>(it.GetCurrent().Get());
        if (e->HasValueTextSource() && e->GetOfferedValues().size() > e->GetValueCount() + 1) {
            found = e;
            break;
        }
    }
    ASSERT_TRUE(found);
    const ImiTagId id = registry->GetNodeId(found);
    CImiMetadata md;
    EditMetadataEnumType dialog(id, &md);
    Start(dialog);
    auto* list = Control<QComboBox>(&dialog, IDC_ENUM_VALUE);
    EXPECT_EQ(list->count(), static_cast<int>(found->GetOfferedValues().size()));
    // With no value in md, the list starts with nothing selected.
    EXPECT_EQ(list->currentIndex(), -1); // no value: nothing selected
    // Choosing gives the tag a value of its kind.
    list->setCurrentIndex(list->count() - 1);
    const CImiRef<CImiVar> value = md.GetValue(id);
    ASSERT_TRUE(value);
    int element = -1;
    ASSERT_TRUE(value->GetElement(&element, 0));
    EXPECT_EQ(element, list->itemData(list->count() - 1).toInt());
}

TEST_F(ValueEditorTest, BitFieldTakesANumber)
{
    // A bit field offers no list: its editor takes the number.
    const ImiTagId id = Id("/Exif/CanonCS/FlashDetails");
    const auto* node = ImiDynamicCast<CTagsRegNodeEnum>(registry->FindNodeById(id).Get());
    ASSERT_TRUE(node);
    ASSERT_TRUE(node->GetOfferedValues().empty());
    // An enumeration that offers no list is edited as a plain integer.
    EXPECT_EQ(ChooseValueEditor(id), ValueEditorKind::Integer);
    CImiMetadata md;
    Put(md, "/Exif/CanonCS/FlashDetails", "16392");
    EditMetadataIntegerType dialog(id, &md);
    Start(dialog);
    Control<QLineEdit>(&dialog, IDC_INTEGER_VALUE)->setText(QStringLiteral("8194"));
    Click(&dialog, IDOK);
    EXPECT_EQ(dialog.result(), IDOK);
    EXPECT_EQ(Full(md, "/Exif/CanonCS/FlashDetails"), "8194");
    EXPECT_TRUE(IsModified(md, "/Exif/CanonCS/FlashDetails"));
}

TEST_F(ValueEditorTest, IntegerAndStringEditorsStoreWhatTheTextGives)
{
    CImiMetadata md;
    Put(md, "/Exif/Image/ImageWidth", "640");
    Put(md, "/Exif/Image/Model", "EOS 5D");
    {
        EditMetadataIntegerType dialog(Id("/Exif/Image/ImageWidth"), &md);
        Start(dialog);
        edittest::MaybeGrab(&dialog, QStringLiteral("integer-editor"));
        EXPECT_EQ(dialog.windowTitle(),
                  QStringLiteral("Edit <ImageWidth> tag. The tag has a data type of INTEGER."));
        auto* box = Control<QLineEdit>(&dialog, IDC_INTEGER_VALUE);
        EXPECT_EQ(box->text(), QStringLiteral("640"));
        box->setText(QStringLiteral("1024"));
        Click(&dialog, IDOK);
        EXPECT_EQ(dialog.result(), IDOK);
        EXPECT_EQ(Full(md, "/Exif/Image/ImageWidth"), "1024");
        EXPECT_TRUE(IsModified(md, "/Exif/Image/ImageWidth"));
    }
    // Clears the modified flags so the next block's IsModified reflects only that block.
    md.SetAllModified(false);
    {
        // Text that does not read: nothing is stored, the editor says what it
        // takes and stays open until the text reads.
        EditMetadataIntegerType dialog(Id("/Exif/Image/ImageWidth"), &md);
        Start(dialog);
        // A word, a number with a unit, and a number past the 32-bit range. Each gets the same
        // warning naming the accepted range, and each leaves the editor open.
        for (const char* typed : {"wide", "1024 px", "99999999999"}) {
            boxes.clear();
            Control<QLineEdit>(&dialog, IDC_INTEGER_VALUE)->setText(QString::fromUtf8(typed));
            Click(&dialog, IDOK);
            EXPECT_FALSE(dialog.IsEnded()) << typed;
            ASSERT_EQ(boxes.size(), 1u) << typed;
            EXPECT_EQ(boxes[0].text.toStdString(), "\"" + std::string(typed) +
                                                       "\" is not a value of this tag: type a whole number "
                                                       "from 0 to 4294967295.");
            EXPECT_EQ(boxes[0].type, MB_ICONWARNING);
            EXPECT_FALSE(IsModified(md, "/Exif/Image/ImageWidth")) << typed;
        }
        Control<QLineEdit>(&dialog, IDC_INTEGER_VALUE)->setText(QStringLiteral("2048"));
        Click(&dialog, IDOK);
        EXPECT_EQ(dialog.result(), IDOK);
        EXPECT_EQ(Full(md, "/Exif/Image/ImageWidth"), "2048");
        EXPECT_TRUE(IsModified(md, "/Exif/Image/ImageWidth"));
        // The integer editor warns with a box, never with a beep.
        EXPECT_EQ(beeps, 0);
        boxes.clear();
    }
    md.SetAllModified(false);
    {
        // OK with the text as shown stores nothing.
        EditMetadataIntegerType dialog(Id("/Exif/Image/ImageWidth"), &md);
        Start(dialog);
        // OK with the loaded text unchanged marks nothing modified.
        Click(&dialog, IDOK);
        EXPECT_EQ(dialog.result(), IDOK);
        EXPECT_FALSE(IsModified(md, "/Exif/Image/ImageWidth"));
    }
    {
        EditMetadataStringType dialog(Id("/Exif/Image/Model"), &md);
        Start(dialog);
        EXPECT_EQ(dialog.windowTitle(),
                  QStringLiteral("Edit <Model> tag. The tag has a data type of STRING."));
        auto* box = Control<QLineEdit>(&dialog, IDC_STRING_VALUE);
        EXPECT_EQ(box->text(), QStringLiteral("EOS 5D"));
        box->setText(QStringLiteral("EOS R5"));
        // Cancel discards the typed text.
        Click(&dialog, IDCANCEL);
        EXPECT_EQ(Full(md, "/Exif/Image/Model"), "EOS 5D");
        EXPECT_FALSE(IsModified(md, "/Exif/Image/Model"));
    }
    {
        // A tag without a value starts empty and gets one of its kind.
        EditMetadataStringType dialog(Id("/Exif/Image/Artist"), &md);
        Start(dialog);
        EXPECT_TRUE(Control<QLineEdit>(&dialog, IDC_STRING_VALUE)->text().isEmpty());
        Control<QLineEdit>(&dialog, IDC_STRING_VALUE)->setText(QStringLiteral("Ann"));
        Click(&dialog, IDOK);
        EXPECT_EQ(Full(md, "/Exif/Image/Artist"), "Ann");
        EXPECT_TRUE(IsModified(md, "/Exif/Image/Artist"));
    }
}

// A stored fraction is shown as a decimal with the digits of its single-precision value, so 1/3
// shows as 0.333333343267441. "28/10" is kept as 14/5. A tiny number stores 0/1, and 99999999.9,
// the upper bound, stores 100000000/1.
TEST_F(ValueEditorTest, RationalEditorNumbersAndFractions)
{
    const struct {
        const char* stored;
        const char* shown;
        const char* typed; // null: OK without a change
        const char* expected;
    } cases[] = {
        // OK with the number as shown stores nothing: the fraction stays as it was.
        {"28/10", "2.79999995231628", nullptr, "14/5"}, // as the tag's parser stored it
        {"1/3", "0.333333343267441", nullptr, "1/3"},
        {"1/2", "0.5", "0.5", "1/2"},
        {"1/2", "0.5", "1.1", "11/10"},
        {"1/2", "0.5", "0.0000001", "0/1"},
        {"0/1", "0", "99999999.9", "100000000/1"},
        {"10/1", "10", "0", "0/1"},
    };
    for (const auto& c : cases) {
        CImiMetadata md;
        Put(md, "/Exif/Photo/FNumber", c.stored);
        EditMetadataRationalType dialog(Id("/Exif/Photo/FNumber"), &md);
        Start(dialog);
        EXPECT_EQ(dialog.windowTitle(),
                  QStringLiteral("Edit <FNumber> tag. The tag has a data type of RATIONAL."));
        auto* box = Control<QLineEdit>(&dialog, IDC_RATIONAL_VALUE);
        EXPECT_EQ(box->text(), QString::fromLatin1(c.shown)) << c.stored;
        if (c.typed)
            box->setText(QString::fromLatin1(c.typed));
        Click(&dialog, IDOK);
        EXPECT_EQ(dialog.result(), IDOK) << c.stored;
        EXPECT_EQ(Full(md, "/Exif/Photo/FNumber"), c.expected) << c.stored << " " << (c.typed ? c.typed : "");
        // Modified only when text was typed and it differs from what was shown. Typing "0.5" over
        // "0.5" stores nothing.
        EXPECT_EQ(IsModified(md, "/Exif/Photo/FNumber"), c.typed && std::string(c.typed) != c.shown);
        EXPECT_TRUE(boxes.empty()) << c.stored;
    }
    EXPECT_EQ(EditMetadataRationalType::NumberToFractionText(0.5), "1/2");
}

// The rational editor checks while typing. An out-of-range number brings a warning box and a beep;
// text that is not a number beeps without a box; and OK with bad text beeps and keeps the dialog
// open.
TEST_F(ValueEditorTest, RationalEditorRefusesWhileTyping)
{
    CImiMetadata md;
    Put(md, "/Exif/Photo/FNumber", "28/10");
    EditMetadataRationalType dialog(Id("/Exif/Photo/FNumber"), &md);
    Start(dialog);
    edittest::MaybeGrab(&dialog, QStringLiteral("rational-editor"));
    auto* box = Control<QLineEdit>(&dialog, IDC_RATIONAL_VALUE);
    // The number lies above the upper bound of 99999999.9.
    box->setText(QStringLiteral("100000000"));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text,
              QStringLiteral(
                  "Value:100000000.000000 should be greater than 0.000000 and less than 99999999.900000\n"));
    EXPECT_EQ(boxes[0].type, MB_ICONWARNING);
    EXPECT_EQ(beeps, 1);
    box->setText(QStringLiteral("abc"));
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_EQ(beeps, 2);
    Click(&dialog, IDOK);
    EXPECT_FALSE(dialog.IsEnded());
    EXPECT_EQ(beeps, 3);
    EXPECT_FALSE(IsModified(md, "/Exif/Photo/FNumber"));
    // A whole number is stored over 1, as "4/1".
    box->setText(QStringLiteral("4"));
    Click(&dialog, IDOK);
    EXPECT_EQ(Full(md, "/Exif/Photo/FNumber"), "4/1");
}

// A three-part GPS time shows and replaces only its first rational. The other two stay as they
// were.
TEST_F(ValueEditorTest, MultiElementRationalIsEditedThroughItsFirstElement)
{
    CImiMetadata md;
    Put(md, "/Exif/Gps/TimeStamp", "12:34:56");
    EXPECT_EQ(ChooseValueEditor(Id("/Exif/Gps/TimeStamp")), ValueEditorKind::Rational);
    EditMetadataRationalType dialog(Id("/Exif/Gps/TimeStamp"), &md);
    Start(dialog);
    auto* box = Control<QLineEdit>(&dialog, IDC_RATIONAL_VALUE);
    EXPECT_EQ(box->text(), QStringLiteral("12"));
    box->setText(QStringLiteral("13"));
    Click(&dialog, IDOK);
    EXPECT_EQ(Full(md, "/Exif/Gps/TimeStamp"), "13/1 34/1 56/1");
}

// "28/0" is not a fraction. DoModal returns 0 without showing the dialog or a box, and nothing is
// stored.
TEST_F(ValueEditorTest, RationalThatIsNoFractionClosesTheEditorAtOnce)
{
    CImiMetadata md;
    Put(md, "/Exif/Photo/FNumber", "28/0");
    EditMetadataRationalType dialog(Id("/Exif/Photo/FNumber"), &md);
    EXPECT_EQ(dialog.DoModal(), 0);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_FALSE(IsModified(md, "/Exif/Photo/FNumber"));
    EXPECT_TRUE(boxes.empty());
    // A coordinate's text does not begin with a fraction either.
    CImiRef<CImiVarExifGpsCoord> coord(new CImiVarExifGpsCoord());
    ASSERT_TRUE(coord->SetDegMin(51, 30.45));
    PutValue(md, "/Exif/Gps/Latitude", coord);
    EditMetadataRationalType latitude(Id("/Exif/Gps/Latitude"), &md);
    EXPECT_EQ(latitude.DoModal(), 0);
    EXPECT_FALSE(IsModified(md, "/Exif/Gps/Latitude"));
}

// A signed rational shows its sign and accepts numbers down to -99999999.9 without a warning.
TEST_F(ValueEditorTest, SignedRationalShowsItsSign)
{
    CImiMetadata md;
    Put(md, "/Exif/Photo/ExposureBias", "-1/3");
    EditMetadataRationalType dialog(Id("/Exif/Photo/ExposureBias"), &md);
    Start(dialog);
    EXPECT_EQ(Control<QLineEdit>(&dialog, IDC_RATIONAL_VALUE)->text(), QStringLiteral("-0.333333343267441"));
    // A signed fraction takes numbers below 0: no message while it shows one.
    EXPECT_TRUE(boxes.empty());
    Control<QLineEdit>(&dialog, IDC_RATIONAL_VALUE)->setText(QStringLiteral("0.5"));
    Click(&dialog, IDOK);
    EXPECT_EQ(Full(md, "/Exif/Photo/ExposureBias"), "1/2");

    const struct {
        const char* typed;
        const char* stored;
    } cases[] = {
        {"-1", "-1/1"}, {"-0.75", "-3/4"}, {"-2.5", "-5/2"}, {"0", "0/1"}, {"-99999999.9", "-100000000/1"}};
    for (const auto& c : cases) {
        md.SetAllModified(false);
        EditMetadataRationalType editor(Id("/Exif/Photo/ExposureBias"), &md);
        Start(editor);
        Control<QLineEdit>(&editor, IDC_RATIONAL_VALUE)->setText(QString::fromUtf8(c.typed));
        Click(&editor, IDOK);
        EXPECT_EQ(editor.result(), IDOK) << c.typed;
        EXPECT_EQ(Full(md, "/Exif/Photo/ExposureBias"), c.stored) << c.typed;
    }
    EXPECT_TRUE(boxes.empty());
    // Beyond the range below 0 the message of the range shows, with its bounds.
    EditMetadataRationalType editor(Id("/Exif/Photo/ExposureBias"), &md);
    Start(editor);
    Control<QLineEdit>(&editor, IDC_RATIONAL_VALUE)->setText(QStringLiteral("-100000000"));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text,
              QStringLiteral("Value:-100000000.000000 should be greater than -99999999.900000 and less than "
                             "99999999.900000\n"));
    Click(&editor, IDCANCEL);
    EXPECT_EQ(EditMetadataRationalType::NumberToSignedFractionText(-0.5), "-1/2");
}

// A comment stored as undefined zero bytes is replaced by a comment value. Its text in the
// registry equals what was typed, non-ASCII characters included.
TEST_F(ValueEditorTest, ACommentTakesTextWhateverItsStoredBytesWere)
{
    // A camera's comment of zero bytes that reads as numbers, and a comment
    // of text: what is typed becomes the comment.
    CImiMetadata md;
    CImiRef<CImiVar> zeros(new CImiVarUndefined(264, 0));
    PutValue(md, "/Exif/Photo/UserComment", zeros);
    for (const char* typed : {"Shot in Paris", "Caf\u00e9 at noon"}) {
        md.SetAllModified(false);
        EditMetadataStringType dialog(Id("/Exif/Photo/UserComment"), &md);
        Start(dialog);
        Control<QLineEdit>(&dialog, IDC_STRING_VALUE)->setText(QString::fromUtf8(typed));
        Click(&dialog, IDOK);
        EXPECT_EQ(dialog.result(), IDOK) << typed;
        const CImiRef<CImiVar> value = md.GetValue(Id("/Exif/Photo/UserComment"));
        ASSERT_TRUE(value);
        EXPECT_TRUE(value->IsClass(IMI_RUNTIME_CLASS(CImiVarExifComment)));
        EXPECT_EQ(registry->GetValueText(Id("/Exif/Photo/UserComment"), value), typed);
        EXPECT_TRUE(IsModified(md, "/Exif/Photo/UserComment"));
    }
    EXPECT_TRUE(boxes.empty());
}

TEST_F(ValueEditorTest, RunCopiesTheCurrentMetadataAndAppliesOnlyTheEditedTag)
{
    CImiMetadata current;
    Put(current, "/Exif/Image/Model", "EOS 5D");
    Put(current, "/Exif/Photo/FNumber", "28/10");
    // Values the program derived on reading are marked modified in the image's own container.
    current.GetOrCreateItem(Id("/Exif/Image/Model")).SetModified(true);
    CImiMetadata edit;
    Put(edit, "/Exif/Image/Artist", "left over");

    // A tag with no editor returns 0, and `edit` keeps only its one leftover item.
    EXPECT_EQ(RunValueEditor(nullptr, Id("/Iptc/Application/DateCreated"), &current, edit), 0);
    EXPECT_EQ(edit.GetCount(), 1); // no editor: nothing copied

    // OnModal runs this callback once the rational editor is modal: it types 5.6 and presses OK.
    OnModal<EditMetadataRationalType>([](EditMetadataRationalType& d) {
        qobject_cast<QLineEdit*>(d.GetDlgItem(IDC_RATIONAL_VALUE))->setText(QStringLiteral("5.6"));
        qobject_cast<QAbstractButton*>(d.GetDlgItem(IDOK))->click();
    });
    EXPECT_EQ(RunValueEditor(nullptr, Id("/Exif/Photo/FNumber"), &current, edit), IDOK);
    // Two items: the leftover Artist and the edited FNumber. The only modified value is FNumber,
    // stored as 28/5 (5.6). Model is not carried over as modified, although it is marked so in
    // current.
    EXPECT_EQ(edit.GetCount(), 2);
    const std::vector<std::pair<std::string, std::string>> expected = {{"/Exif/Photo/FNumber", "28/5"}};
    EXPECT_EQ(Modified(edit), expected);
    // The current metadata keeps its own fraction.
    EXPECT_EQ(Full(current, "/Exif/Photo/FNumber"), "14/5");
}

TEST_F(ValueEditorTest, FrameDoubleClickStartsTheEditBatchOnOk)
{
    // The frame builds its own registry, so the fixture's is dropped first and rebuilt at the end.
    registry.reset(); // the frame builds its own
    std::vector<int> batches;
    // Collects the code of each trace step named CMainFrame::StartBatch, one entry per batch
    // started.
    const MessageTraceHook old = SetMessageTraceHook([&](const MessageTrace& t) {
        if (t.step == std::string("CMainFrame::StartBatch"))
            batches.push_back(t.code);
    });
    {
        CMainFrame frame;
        const ImiTagId orientation = CTagsRegistry::GetInstance()->GetIdByPath("/Exif/Image/Orientation");
        // With no current image there is nothing to edit.
        EXPECT_FALSE(MainFrameTestAccess::EditPropertyValue(frame, orientation)); // no current image
        CImiRef<CImiMetadata> current(new CImiMetadata());
        ASSERT_TRUE(current->SetValueFromString(orientation, "1"));
        CImiRef<CImiImage> image(new CImiImage());
        image->SetMetadata(current);
        MainFrameTestAccess::SetCurrentImage(frame, image);
        // A category row's id has no editor.
        EXPECT_FALSE(MainFrameTestAccess::EditPropertyValue(frame, 0x0201)); // a category row

        // Choosing a value and then pressing Cancel starts no batch.
        OnModal<EditMetadataEnumType>([](EditMetadataEnumType& d) {
            auto* list = qobject_cast<QComboBox*>(d.GetDlgItem(IDC_ENUM_VALUE));
            list->setCurrentIndex(list->findData(8));
            qobject_cast<QAbstractButton*>(d.GetDlgItem(IDCANCEL))->click();
        });
        EXPECT_FALSE(MainFrameTestAccess::EditPropertyValue(frame, orientation));
        EXPECT_TRUE(batches.empty());

        // OK starts exactly one batch with code 1, and the frame's edit metadata holds the chosen
        // 6.
        OnModal<EditMetadataEnumType>([](EditMetadataEnumType& d) {
            auto* list = qobject_cast<QComboBox*>(d.GetDlgItem(IDC_ENUM_VALUE));
            list->setCurrentIndex(list->findData(6));
            qobject_cast<QAbstractButton*>(d.GetDlgItem(IDOK))->click();
        });
        EXPECT_TRUE(MainFrameTestAccess::EditPropertyValue(frame, orientation));
        EXPECT_EQ(batches, std::vector<int>{1});
        std::string text;
        MainFrameTestAccess::EditMetadata(frame).GetValue(orientation)->ToString(text, 0);
        EXPECT_EQ(text, "6");
    }
    SetMessageTraceHook(old);
    // Gives the fixture a registry again for its teardown.
    registry = std::make_unique<CTagsRegistry>();
}

} // namespace
