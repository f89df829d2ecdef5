// Helpers of the application tests: temporary folders, environment overrides,
// a catcher for URLs handed to the desktop, and event pumping.
#pragma once

#include <sys/stat.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <QByteArray>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QEventLoop>
#include <QObject>
#include <QTemporaryDir>
#include <QUrl>

// A temporary folder with helpers to make files and folders in it.
class TestDir
{
public:
    TestDir() : m_dir(QDir::tempPath() + QStringLiteral("/orvella-test-XXXXXX")) {}
    bool IsValid() const { return m_dir.isValid(); }
    std::string Path() const { return m_dir.path().toStdString(); }
    std::string Sub(const std::string& rel) const { return Path() + "/" + rel; }
    std::string MakeFolder(const std::string& rel) const
    {
        const std::string p = Sub(rel);
        ::mkdir(p.c_str(), 0755);
        return p;
    }
    std::string MakeFile(const std::string& rel, const std::string& content = "x") const
    {
        const std::string p = Sub(rel);
        std::ofstream(p, std::ios::binary) << content;
        return p;
    }

private:
    QTemporaryDir m_dir;
};

// Sets environment variables for its lifetime.
class ScopedEnv
{
public:
    ScopedEnv(const char* name, const std::string& value) : m_name(name)
    {
        m_had = qEnvironmentVariableIsSet(name);
        m_old = qgetenv(name);
        qputenv(name, QByteArray::fromStdString(value));
    }
    ~ScopedEnv()
    {
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    const char* m_name;
    bool m_had = false;
    QByteArray m_old;
};

// Receives the file URLs that the program hands to the desktop.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    UrlCatcher() { QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "open"); }
    ~UrlCatcher() override { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }
    std::vector<QUrl> urls;
public slots:
    void open(const QUrl& url) { urls.push_back(url); }
};

// Processes events until the condition holds; gives up after many rounds so a
// broken test fails instead of hanging.
inline bool PumpUntil(const std::function<bool()>& done, int rounds = 20000)
{
    for (int i = 0; i < rounds; ++i) {
        if (done())
            return true;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return done();
}
