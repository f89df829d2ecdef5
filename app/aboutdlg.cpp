#include "app/aboutdlg.h"

#include <algorithm>
#include <vector>

#include <QAbstractButton>
#include <QAccessibleWidget>
#include <QImageReader>
#include <QPainter>
#include <qdrawutil.h>

#include "app/accessibility.h"
#include "app/messagebox.h"
#include "app/palettecolors.h"
#include "res/appresources.h"
#include "res/resource.h"
#include "res/stringtable.h"

namespace {

using K = DlgItemKind;

// Dialog 100: the places come from the dialog units below, not from a grid.
constexpr DlgItemTemplate kAboutItems[] = {
    {IDOK, K::DefPushButton, "OK", 0, 0, 1, 1, 0},
    {IDC_ABOUT_VERSION, K::Static, nullptr, 0, 0, 1, 1, DIS_HIDDEN},
    {IDC_ABOUT_OWNERSHIP, K::Static, nullptr, 0, 0, 1, 1, DIS_HIDDEN},
};

struct DlgUnitsRect {
    int id;
    int x, y, width, height;
};
constexpr DlgUnitsRect kPlaces[] = {
    {IDOK, 277, 193, 50, 14},
    {IDC_ABOUT_VERSION, 22, 55, 189, 15},
    {IDC_ABOUT_OWNERSHIP, 19, 182, 190, 15},
};
constexpr int kDialogWidth = 334;
constexpr int kDialogHeight = 215;

constexpr unsigned kVersionMajor = 4;
constexpr unsigned kVersionMinor = 1;
constexpr unsigned kVersionBuild = 0;

// A text the dialog paints in the place of one of its hidden statics, as a
// screen reader sees it: a static text there.
class CAboutTextAccessible : public CAccessiblePart<CAboutDlg> {
public:
    CAboutTextAccessible(CAboutDlg* dialog, int id) : CAccessiblePart(dialog), m_id(id) {}

    bool isValid() const override { return GetOwner(); }
    QString text(QAccessible::Text t) const override
    {
        const CAboutDlg* dialog = GetOwner();
        if (!dialog || t != QAccessible::Name)
            return QString();
        return m_id == IDC_ABOUT_VERSION ? dialog->GetVersionText() : dialog->GetOwnershipText();
    }
    QRect rect() const override
    {
        const CAboutDlg* dialog = GetOwner();
        const QWidget* place = dialog ? dialog->GetDlgItem(m_id) : nullptr;
        if (!place)
            return QRect();
        const QRect local = place->geometry();
        return QRect(dialog->mapToGlobal(local.topLeft()), local.size());
    }
    QAccessible::Role role() const override { return QAccessible::StaticText; }
    QAccessible::State state() const override
    {
        QAccessible::State state;
        state.readOnly = true;
        state.invisible = !GetOwner() || !GetOwner()->isVisible();
        return state;
    }

private:
    int m_id;
};

// The dialog with its painted texts after its own controls.
class CAboutDlgAccessible : public QAccessibleWidget {
public:
    explicit CAboutDlgAccessible(CAboutDlg* dialog) : QAccessibleWidget(dialog, QAccessible::Dialog)
    {
        for (int id : {IDC_ABOUT_VERSION, IDC_ABOUT_OWNERSHIP}) {
            auto* text = new CAboutTextAccessible(dialog, id);
            QAccessible::registerAccessibleInterface(text);
            m_texts.push_back(text);
        }
    }
    ~CAboutDlgAccessible() override
    {
        for (QAccessibleInterface* text : m_texts)
            QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(text));
    }

    int childCount() const override { return QAccessibleWidget::childCount() + Texts(); }
    QAccessibleInterface* child(int index) const override
    {
        const int widgets = QAccessibleWidget::childCount();
        if (index >= widgets && index < widgets + Texts())
            return m_texts[static_cast<std::size_t>(index - widgets)];
        return QAccessibleWidget::child(index);
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        const auto it = std::find(m_texts.begin(), m_texts.end(), child);
        if (it != m_texts.end())
            return QAccessibleWidget::childCount() + static_cast<int>(it - m_texts.begin());
        return QAccessibleWidget::indexOfChild(child);
    }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        for (QAccessibleInterface* text : m_texts) {
            if (text->rect().contains(x, y))
                return text;
        }
        return QAccessibleWidget::childAt(x, y);
    }

private:
    int Texts() const { return static_cast<int>(m_texts.size()); }

    std::vector<QAccessibleInterface*> m_texts; // owned by the accessibility cache
};

} // namespace

QAccessibleInterface* MakeAboutDlgAccessible(CAboutDlg* dialog)
{
    return new CAboutDlgAccessible(dialog);
}

const char* const CAboutDlg::kPictureResource = ":/IMAGE/232";

CAboutDlg::CAboutDlg(QWidget* parent)
    : CAppDialog(IDD_ABOUTBOX, parent), m_pictureResource(QString::fromLatin1(kPictureResource))
{
    // The texts are painted, not shown by controls: screen readers learn of them through the factory.
    InstallAccessibleFactory();
}

CAboutDlg::~CAboutDlg() = default;

QString CAboutDlg::FormatVersionText()
{
    return QStringLiteral("%1 %2.%3.%4")
        .arg(LoadResQString(IDS_ABOUT_VERSION))
        .arg(kVersionMajor)
        .arg(kVersionMinor)
        .arg(kVersionBuild);
}

QRect CAboutDlg::DialogUnitsToPixels(int x, int y, int width, int height) const
{
    // A dialog unit is a quarter of the font's average character width
    // across and an eighth of its height down.
    const QFontMetrics metrics = fontMetrics();
    const int baseX = std::max(1, metrics.averageCharWidth());
    const int baseY = std::max(1, metrics.height());
    return QRect(x * baseX / 4, y * baseY / 8, width * baseX / 4, height * baseY / 8);
}

void CAboutDlg::BuildControls()
{
    setWindowTitle(QStringLiteral("About Orvella"));
    CreateDlgItems(this, nullptr, kAboutItems);
    for (const DlgUnitsRect& place : kPlaces) {
        if (QWidget* control = GetDlgItem(place.id))
            control->setGeometry(DialogUnitsToPixels(place.x, place.y, place.width, place.height));
    }
    setFixedSize(DialogUnitsToPixels(0, 0, kDialogWidth, kDialogHeight).size());
    setSizeGripEnabled(false);
}

bool CAboutDlg::OnInitDialog()
{
    // A JPEG among the resources; without it the texts stand on the plain dialog.
    InitAppResources();
    QImageReader reader(m_pictureResource, "JPEG");
    m_picture = reader.read();
    m_ownershipText = LoadResQString(IDS_ABOUT_OWNERSHIP);
    m_versionText = FormatVersionText();
    CenterWindow(this, parentWidget());
    return true;
}

void CAboutDlg::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRect client = rect();
    if (!m_picture.isNull()) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(client, m_picture);
    }
    // An etched edge: a sunken line with a raised one inside it.
    qDrawShadeRect(&painter, client, palette(), true, 1);

    const struct {
        int id;
        const QString* text;
    } lines[] = {{IDC_ABOUT_VERSION, &m_versionText}, {IDC_ABOUT_OWNERSHIP, &m_ownershipText}};
    for (const auto& line : lines) {
        const QWidget* place = GetDlgItem(line.id);
        if (!place)
            continue;
        painter.setPen(GetTextColor(place->geometry(), *line.text));
        painter.drawText(place->geometry(), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, *line.text);
    }
}

QColor CAboutDlg::GetTextColor(const QRect& place, const QString& text) const
{
    const QColor textColor = palette().color(QPalette::WindowText);
    if (m_picture.isNull() || place.isEmpty() || width() <= 0 || height() <= 0)
        return textColor;
    // The picture keeps its own light or dark look whatever the theme: its
    // texts take the palette's text or window colour, whichever reads better
    // on the part of the picture under them.
    const QRect under(
        place.topLeft(),
        QSize(std::clamp(fontMetrics().horizontalAdvance(text), 1, place.width()), place.height()));
    const QRect source(under.x() * m_picture.width() / width(), under.y() * m_picture.height() / height(),
                       std::max(1, under.width() * m_picture.width() / width()),
                       std::max(1, under.height() * m_picture.height() / height()));
    const QColor average =
        m_picture.copy(source).scaled(1, 1, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).pixelColor(0, 0);
    const QColor window = palette().color(QPalette::Window);
    return ContrastRatio(window, average) > ContrastRatio(textColor, average) ? window : textColor;
}
