#include "app/editing/datetimepicker.h"

#include <algorithm>

#include <QCheckBox>
#include <QDateTimeEdit>
#include <QHBoxLayout>
#include <QKeyEvent>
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

// The short date of the user's locale (the default locale, which is the
// system's unless the program sets another), with four-digit years.
QString ShortDateFormat()
{
    QString format = QLocale().dateFormat(QLocale::ShortFormat);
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

// The edit of a picker, typed into section by section. A section takes its
// digits (a month name its letters) and moves on by itself once no further
// key could fit; a separator typed then is the one shown, not a second move.
// A separator after a section only begun ("1:") moves on. So the shown form
// typed with or without its separators gives exactly the date or time shown.
class CTypedDateTimeEdit : public QDateTimeEdit {
public:
    explicit CTypedDateTimeEdit(QWidget* parent) : QDateTimeEdit(parent)
    {
        connect(this, &QDateTimeEdit::dateTimeChanged, this, [this] {
            // Arrows, the calendar and the program start a new typing.
            if (!m_applying)
                Restart();
        });
    }

protected:
    void focusInEvent(QFocusEvent* event) override
    {
        Restart();
        QDateTimeEdit::focusInEvent(event);
    }
    void mousePressEvent(QMouseEvent* event) override
    {
        Restart();
        QDateTimeEdit::mousePressEvent(event);
    }
    void keyPressEvent(QKeyEvent* event) override
    {
        const QString text = event->text();
        const bool plain = !(event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier));
        if (!plain || text.size() != 1 || !text.at(0).isPrint() || isReadOnly()) {
            Restart();
            QDateTimeEdit::keyPressEvent(event);
            return;
        }
        const QChar c = text.at(0);
        if (c.isDigit() || c.isLetter())
            TypeChar(c);
        else
            TypeSeparator();
        event->accept();
    }

private:
    struct Parts {
        int year, month, day, hour, minute, second;
    };

    void Restart()
    {
        m_typed.clear();
        m_moved = false;
        m_haveParts = false;
    }

    // The index of the section the keys go to: the first when the whole text
    // is selected (as a dialog selects a field it moves to).
    int CurrentIndex()
    {
        const QLineEdit* line = lineEdit();
        if (line->hasSelectedText() && line->selectedText() == line->text() && sectionCount() > 1) {
            if (currentSectionIndex() != 0 || !m_typed.isEmpty())
                Restart();
            setCurrentSectionIndex(0);
        }
        return currentSectionIndex();
    }

    bool MonthIsText() const { return displayFormat().contains(QStringLiteral("MMM")); }

    void MoveTo(int index)
    {
        m_typed.clear();
        if (index < 0 || index >= sectionCount())
            return;
        setCurrentSectionIndex(index);
        setSelectedSection(sectionAt(index));
    }

    void TypeSeparator()
    {
        const int index = CurrentIndex();
        // Right after a section moved on by itself the separator is the one
        // between them; with nothing typed it stays where it is.
        if (m_moved || m_typed.isEmpty()) {
            m_moved = false;
            return;
        }
        MoveTo(index + 1);
    }

    void TypeChar(QChar c)
    {
        const int index = CurrentIndex();
        const Section section = sectionAt(index);
        if (!m_haveParts) {
            const QDate d = date();
            const QTime t = time();
            m_parts = {d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second()};
            m_haveParts = true;
        }
        m_moved = false;
        const bool textMonth = section == MonthSection && MonthIsText();
        // A key of the next section's kind after a section begun ("1Dec")
        // moves on to it.
        if (c.isLetter() != textMonth && !m_typed.isEmpty() && index + 1 < sectionCount()) {
            MoveTo(index + 1);
            TypeChar(c);
            return;
        }
        if (textMonth) {
            if (c.isLetter())
                TypeMonthLetter(index, c);
            return;
        }
        int* part = nullptr;
        int minimum = 0;
        int maximum = 0;
        int digits = 2;
        switch (section) {
        case YearSection:
            part = &m_parts.year;
            minimum = 1;
            maximum = 9999;
            digits = 4;
            break;
        case MonthSection:
            part = &m_parts.month;
            minimum = 1;
            maximum = 12;
            break;
        case DaySection:
            part = &m_parts.day;
            minimum = 1;
            maximum = 31;
            break;
        case HourSection:
            part = &m_parts.hour;
            maximum = 23;
            break;
        case MinuteSection:
            part = &m_parts.minute;
            maximum = 59;
            break;
        case SecondSection:
            part = &m_parts.second;
            maximum = 59;
            break;
        default:
            return;
        }
        if (!c.isDigit())
            return;
        m_typed += c;
        int value = m_typed.toInt();
        if (value > maximum) {
            // A digit that cannot follow begins the section anew.
            m_typed = c;
            value = m_typed.toInt();
        }
        *part = value;
        if (value >= minimum)
            Apply();
        // Full once no further digit could give a value of the section.
        if (m_typed.size() >= digits || value * 10 > maximum) {
            if (index + 1 < sectionCount()) {
                MoveTo(index + 1);
                m_moved = true;
            } else {
                m_typed.clear();
            }
        }
    }

    void TypeMonthLetter(int index, QChar c)
    {
        const QLocale locale = this->locale();
        const bool longNames = displayFormat().contains(QStringLiteral("MMMM"));
        const QString typed = m_typed + c;
        int first = 0;
        int matches = 0;
        for (int month = 1; month <= 12; ++month) {
            const QString name =
                locale.monthName(month, longNames ? QLocale::LongFormat : QLocale::ShortFormat);
            if (name.startsWith(typed, Qt::CaseInsensitive)) {
                if (!first)
                    first = month;
                ++matches;
                // A name typed in full is that month, even when a longer one begins with it.
                if (name.size() == typed.size()) {
                    first = month;
                    matches = 1;
                    break;
                }
            }
        }
        if (!matches)
            return;
        m_typed = typed;
        m_parts.month = first;
        Apply();
        if (matches == 1 && index + 1 < sectionCount()) {
            MoveTo(index + 1);
            m_moved = true;
        }
    }

    // Shows the parts typed; a day beyond the month's end is shown as its
    // last day until the month is typed.
    void Apply()
    {
        const QDate firstOfMonth(m_parts.year, m_parts.month, 1);
        if (!firstOfMonth.isValid())
            return;
        const QDate d(m_parts.year, m_parts.month, std::min(m_parts.day, firstOfMonth.daysInMonth()));
        const QTime t(m_parts.hour, m_parts.minute, m_parts.second);
        if (!d.isValid() || !t.isValid() || d < minimumDate() || d > maximumDate())
            return;
        const int index = currentSectionIndex();
        m_applying = true;
        setDateTime(QDateTime(d, t, QTimeZone::utc()));
        m_applying = false;
        setCurrentSectionIndex(index);
        setSelectedSection(sectionAt(index));
    }

    QString m_typed;      // the keys typed into the current section
    bool m_moved = false; // the last key filled a section and moved on
    bool m_haveParts = false;
    bool m_applying = false;
    Parts m_parts{};
};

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
    m_edit = new CTypedDateTimeEdit(this);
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
