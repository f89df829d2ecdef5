#include "imilib/imilib.h"

#include <cstring>
#include <mutex>

#include <QLoggingCategory>

#include <exiv2/error.hpp>
#include <exiv2/xmp_exiv2.hpp>

#include "imilib/xmppropertymap.h"

namespace IMILib {

namespace {

// Exiv2 talks a lot about odd but readable files (unknown maker-note
// directories, unexpected next pointers): that is information, not a warning,
// and is not shown unless the category's info messages are switched on
// (QT_LOGGING_RULES="orvella.exiv2.info=true"). Its errors are warnings.
Q_LOGGING_CATEGORY(lcExiv2, "orvella.exiv2", QtWarningMsg)

void Exiv2LogHandler(int level, const char* message)
{
    if (!message)
        return;
    std::size_t length = std::strlen(message);
    while (length > 0 && (message[length - 1] == '\n' || message[length - 1] == '\r'))
        --length;
    const QString text = QString::fromUtf8(message, static_cast<qsizetype>(length));
    switch (level) {
    case Exiv2::LogMsg::error:
        qCWarning(lcExiv2).noquote() << text;
        break;
    case Exiv2::LogMsg::warn:
        qCInfo(lcExiv2).noquote() << text;
        break;
    default:
        qCDebug(lcExiv2).noquote() << text;
        break;
    }
}

} // namespace

void ImiLibInitialize()
{
    static std::once_flag once;
    std::call_once(once, [] {
        Exiv2::LogMsg::setHandler(&Exiv2LogHandler);
        Exiv2::XmpParser::initialize();
        FillXmpPropertyMaps();
    });
}

} // namespace IMILib
