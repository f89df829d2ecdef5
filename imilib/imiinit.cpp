#include "imilib/imiinit.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>

#include <QLoggingCategory>
#include <exiv2/exiv2.hpp>
#include <tiffio.h>

#include "imilib/imiwritehelper.h"
#include "imilib/xmppropertymap.h"

namespace IMILib {

namespace {

// What the libraries beneath ours say about odd but readable files (unknown
// maker-note directories, unexpected tags, corrupt thumbnails) is many lines
// and no business of the user's: a file that cannot be read is reported where
// the program reads it. They are debug messages of their own categories, shown
// only when asked for (QT_LOGGING_RULES="orvella.exiv2.debug=true").
Q_LOGGING_CATEGORY(lcImiLib, "orvella.imilib", QtWarningMsg)
Q_LOGGING_CATEGORY(lcExiv2, "orvella.exiv2", QtInfoMsg)
Q_LOGGING_CATEGORY(lcTiff, "orvella.tiff", QtInfoMsg)

const QLoggingCategory* LibraryCategory(std::string_view source)
{
    if (source == kExiv2LogSource)
        return &lcExiv2();
    if (source == kTiffLogSource)
        return &lcTiff();
    return nullptr;
}

const char* LevelText(ImiLogLevel level)
{
    switch (level) {
    case ImiLogLevel::Debug:
        return "debug";
    case ImiLogLevel::Info:
        return "info";
    case ImiLogLevel::Warning:
        return "warning";
    case ImiLogLevel::Error:
        return "error";
    }
    return "";
}

void DefaultSink(ImiLogLevel level, std::string_view source, std::string_view message)
{
    const QString sourceText = QString::fromUtf8(source.data(), static_cast<qsizetype>(source.size()));
    const QString messageText = QString::fromUtf8(message.data(), static_cast<qsizetype>(message.size()));
    // What a library says is debug output; only our own error about it (it
    // could not be set up) is shown.
    const QLoggingCategory* library = LibraryCategory(source);
    if (library && level != ImiLogLevel::Error) {
        qCDebug(*library).noquote() << sourceText + QLatin1Char(' ') + QLatin1String(LevelText(level)) +
                                           QStringLiteral(": ") + messageText;
        return;
    }
    const QLoggingCategory& category = library ? *library : lcImiLib();
    const QString text = sourceText + QStringLiteral(": ") + messageText;
    switch (level) {
    case ImiLogLevel::Debug:
        qCDebug(category).noquote() << text;
        break;
    case ImiLogLevel::Info:
        qCInfo(category).noquote() << text;
        break;
    case ImiLogLevel::Warning:
        qCWarning(category).noquote() << text;
        break;
    case ImiLogLevel::Error:
        qCCritical(category).noquote() << text;
        break;
    }
}

std::atomic<ImiLogSink> g_sink{nullptr};

// Exiv2 registers XMP namespaces with the XMP toolkit under this lock.
std::mutex g_namespaceLock;

void LockNamespaces(void* data, bool lock)
{
    auto* mutex = static_cast<std::mutex*>(data);
    if (lock)
        mutex->lock();
    else
        mutex->unlock();
}

void Exiv2LogHandler(int level, const char* message)
{
    ImiLogLevel ours = ImiLogLevel::Debug;
    switch (level) {
    case Exiv2::LogMsg::info:
        ours = ImiLogLevel::Debug;
        break;
    case Exiv2::LogMsg::warn:
        ours = ImiLogLevel::Info;
        break;
    case Exiv2::LogMsg::error:
        ours = ImiLogLevel::Warning;
        break;
    default:
        break;
    }
    std::string_view text = message ? message : "";
    // Exiv2 ends its messages with a line break.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.remove_suffix(1);
    ImiLogMessage(ours, kExiv2LogSource, text);
}

// libtiff's handlers are process-wide and print to stderr; Qt's TIFF image
// plugin, which decodes through the same library, leaves them so.
void TiffMessage(ImiLogLevel level, const char* module, const char* format, va_list args)
{
    char buffer[1024];
    std::vsnprintf(buffer, sizeof buffer, format ? format : "", args);
    std::string text = module && *module ? std::string(module) + ": " + buffer : std::string(buffer);
    ImiLogMessage(level, kTiffLogSource, text);
}

void TiffWarningHandler(const char* module, const char* format, va_list args)
{
    TiffMessage(ImiLogLevel::Info, module, format, args);
}

void TiffErrorHandler(const char* module, const char* format, va_list args)
{
    // The decoder reports the failure to its caller as well.
    TiffMessage(ImiLogLevel::Warning, module, format, args);
}

} // namespace

void ImiLibInitialize()
{
    static std::once_flag once;
    std::call_once(once, [] {
        Exiv2::LogMsg::setHandler(Exiv2LogHandler);
        Exiv2::LogMsg::setLevel(Exiv2::LogMsg::warn);
        TIFFSetWarningHandler(TiffWarningHandler);
        TIFFSetErrorHandler(TiffErrorHandler);
        QLoggingCategory::setFilterRules(QString::fromLatin1(kImiDefaultLogRules));
        if (!Exiv2::XmpParser::initialize(LockNamespaces, &g_namespaceLock))
            ImiLogMessage(ImiLogLevel::Error, kExiv2LogSource, "the XMP toolkit could not be initialised");
        if (!ImiIsXmpToolkitGuarded())
            ImiLogMessage(ImiLogLevel::Error, kExiv2LogSource,
                          "the XMP decoder and encoder could not be found");
        FillXmpPropertyMaps();
        // Now, while the program is small: see imiwritehelper.h.
        ImiStartWriteHelper();
    });
}

void ImiLogMessage(ImiLogLevel level, std::string_view source, std::string_view message)
{
    const ImiLogSink sink = g_sink.load();
    (sink ? sink : DefaultSink)(level, source, message);
}

ImiLogSink SetImiLogSink(ImiLogSink sink)
{
    return g_sink.exchange(sink);
}

} // namespace IMILib
