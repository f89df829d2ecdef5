#include "app/editing/datetimepicker.h"

#include <algorithm>

#include <QCheckBox>
#include <QDateTimeEdit>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QLocale>
#include <QTimeZone>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/editing/dialogdata.h"

namespace {

// The picker's years, as the date type allows them.
const QDate kFirstDate(100, 1, 1);
const QDate kLastDate(9999, 12, 31);

// The short date of the user's locale, with four-digit years.
QString ShortDateFormat()
{
    QString format = QLocale::system().dateFormat(QLocale::ShortFormat);
    if (!format.contains(QStringLiteral("yyyy")))
        format.replace(QStringLiteral("yy"), QStringLiteral("yyyy"));
    return format;
}

// Stored dates have no zone: the edit counts in UTC, where no hour is left
// out for daylight saving. (Qt 6.7 moved the setting to a time zone.)
void CountInUtc(QDateTimeEdit* edit)
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 7, 0)
    edit->setTimeZone(QTimeZone::utc());
#else
    edit->setTimeSpec(Qt::UTC);
#endif
}

} // namespace

// ---- CDateTimePicker --------------------------------------------------------------------------

CDateTimePicker::CDateTimePicker(Kind kind, bool showNone, QWidget* parent) : QWidget(parent)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    if (showNone) {
        m_check = new QCheckBox(this);
        m_check->setObjectName(QStringLiteral("check"));
        m_check->setChecked(true);
        layout->addWidget(m_check);
        connect(m_check, &QCheckBox::toggled, this, [this] {
            UpdateEnabled();
            if (!m_setting)
                emit DateTimeChanged();
        });
    }
    m_edit = new QDateTimeEdit(this);
    m_edit->setObjectName(QStringLiteral("edit"));
    CountInUtc(m_edit);
    m_edit->setDateRange(kFirstDate, kLastDate);
    m_edit->setDateTime(QDateTime(QDate(1899, 12, 30), QTime(0, 0, 0), QTimeZone::utc()));
    if (kind == Date) {
        m_edit->setDisplayFormat(ShortDateFormat());
        m_edit->setCalendarPopup(true);
    } else {
        m_edit->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    }
    layout->addWidget(m_edit, 1);
    setFocusProxy(m_edit);
    connect(m_edit, &QDateTimeEdit::dateTimeChanged, this, [this] {
        if (!m_setting)
            emit DateTimeChanged();
    });
}

bool CDateTimePicker::GetSystemTime(IMILib::CImiDateTime& value) const
{
    if (m_check && !m_check->isChecked())
        return false;
    const QDateTime t = m_edit->dateTime();
    const QDate d = t.date();
    const QTime tm = t.time();
    IMILib::CImiDateTime result;
    if (!result.SetDateTime(d.year(), d.month(), d.day(), tm.hour(), tm.minute(), tm.second()))
        return false;
    value = result;
    return true;
}

bool CDateTimePicker::SetSystemTime(const IMILib::CImiDateTime& value)
{
    if (!value.IsValid())
        return false;
    const QDate d(value.GetYear(), value.GetMonth(), value.GetDay());
    const QTime tm(value.GetHour(), value.GetMinute(), value.GetSecond());
    if (!d.isValid() || !tm.isValid() || d < kFirstDate || d > kLastDate)
        return false;
    m_setting = true;
    m_edit->setDateTime(QDateTime(d, tm, QTimeZone::utc()));
    if (m_check)
        m_check->setChecked(true);
    m_setting = false;
    UpdateEnabled();
    return true;
}

bool CDateTimePicker::SetNone()
{
    if (!m_check)
        return false;
    m_setting = true;
    m_check->setChecked(false);
    m_setting = false;
    UpdateEnabled();
    return true;
}

void CDateTimePicker::SetFormat(const QString& format)
{
    m_edit->setDisplayFormat(format);
}

void CDateTimePicker::UpdateEnabled()
{
    // The time is greyed while the picker holds none; the check box stays usable.
    m_edit->setEnabled(!m_check || m_check->isChecked());
}

// ---- CUpDownCtrl ------------------------------------------------------------------------------

CUpDownCtrl::CUpDownCtrl(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_up = new QToolButton(this);
    m_up->setObjectName(QStringLiteral("up"));
    m_up->setArrowType(Qt::UpArrow);
    m_up->setAutoRepeat(true);
    m_up->setFocusPolicy(Qt::NoFocus);
    m_down = new QToolButton(this);
    m_down->setObjectName(QStringLiteral("down"));
    m_down->setArrowType(Qt::DownArrow);
    m_down->setAutoRepeat(true);
    m_down->setFocusPolicy(Qt::NoFocus);
    for (QToolButton* b : {m_up, m_down}) {
        b->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
        b->setFixedWidth(16);
        layout->addWidget(b);
    }
    connect(m_up, &QToolButton::clicked, this, [this] { Step(1); });
    connect(m_down, &QToolButton::clicked, this, [this] { Step(-1); });
}

void CUpDownCtrl::SetRange(int minimum, int maximum)
{
    m_minimum = std::min(minimum, maximum);
    m_maximum = std::max(minimum, maximum);
}

void CUpDownCtrl::SetPos(int position)
{
    m_position = std::clamp(position, m_minimum, m_maximum);
    if (m_buddy)
        m_buddy->setText(QString::number(m_position));
}

int CUpDownCtrl::GetPos() const
{
    std::uint32_t v = 0;
    if (m_buddy && ParseDlgUInt(m_buddy->text().toStdString(), v))
        return static_cast<int>(std::clamp<std::int64_t>(v, m_minimum, m_maximum));
    return m_position;
}

void CUpDownCtrl::Step(int delta)
{
    // The arrows stop at the ends of the range; a number typed beyond it counts as the end.
    SetPos(GetPos() + delta);
}
