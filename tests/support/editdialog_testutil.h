// Helpers of the edit dialog tests: a registry per test, metadata made from
// tag paths and texts, controls found by id, beeps and message boxes
// counted, and modal dialogs driven from inside their own loop.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QDir>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include "app/editing/dialogdata.h"
#include "app/messagebox.h"
#include "imilib/imimetadata.h"
#include "imilib/tagsregistry.h"

namespace edittest {

// The registry every dialog asks, and what the dialogs beep and say.
class EditDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        registry = std::make_unique<IMILib::CTagsRegistry>();
        oldBeep = SetBeepHook([this] { ++beeps; });
        oldBox = SetMessageBoxHook([this](const MessageBoxRequest& r) {
            boxes.push_back(r);
            return IDOK;
        });
    }
    void TearDown() override
    {
        SetBeepHook(oldBeep);
        SetMessageBoxHook(oldBox);
        registry.reset();
    }

    IMILib::ImiTagId Id(const char* path) const { return registry->GetIdByPath(path); }

    // Adds the value parsed from text by the tag's own parser; the entry ends
    // up unmodified, as read from a file.
    void Put(IMILib::CImiMetadata& md, const char* path, const std::string& text) const
    {
        const IMILib::ImiTagId id = Id(path);
        ASSERT_NE(id, 0u) << path;
        ASSERT_TRUE(md.SetValueFromString(id, text)) << path << " " << text;
        md.GetOrCreateItem(id).SetModified(false);
    }
    void PutValue(IMILib::CImiMetadata& md, const char* path,
                  const IMILib::CImiRef<IMILib::CImiVar>& value) const
    {
        const IMILib::ImiTagId id = Id(path);
        ASSERT_TRUE(md.SetValue(id, value)) << path;
        md.GetOrCreateItem(id).SetModified(false);
    }

    // The modified entries, by path, with their full texts ("" for an empty value).
    std::vector<std::pair<std::string, std::string>> Modified(const IMILib::CImiMetadata& md) const
    {
        std::vector<std::pair<std::string, std::string>> out;
        for (const IMILib::CImiMetadataItem& item : md.GetItems()) {
            if (!item.IsModified())
                continue;
            std::string text;
            if (item.GetValue())
                item.GetValue()->ToString(text, 0);
            out.emplace_back(registry->GetNodePath(registry->FindNodeById(item.GetId()).Get()), text);
        }
        return out;
    }

    std::unique_ptr<IMILib::CTagsRegistry> registry;
    int beeps = 0;
    std::vector<MessageBoxRequest> boxes;
    BeepHook oldBeep;
    MessageBoxHook oldBox;
};

template <class T>
T* Control(const QWidget* root, int id)
{
    return qobject_cast<T*>(FindDlgItem(root, id));
}

// Bumped by CancelModalActions: every action waiting for its dialog then lapses.
inline int& ModalActionGeneration()
{
    static int generation = 0;
    return generation;
}

// Drops the actions still waiting, after a check that no dialog opened.
inline void CancelModalActions()
{
    ++ModalActionGeneration();
}

template <class T>
struct ModalAction {
    std::function<void(T&)> action;
    bool* ran = nullptr;
    int tries = 0;
    int generation = ModalActionGeneration();
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
};

template <class T>
void PollModal(std::shared_ptr<ModalAction<T>> pending)
{
    // An action whose dialog never came keeps polling for a while; it must
    // not act on a dialog of a later test, whose stack its captures are gone from.
    if (pending->generation != ModalActionGeneration() ||
        pending->test != ::testing::UnitTest::GetInstance()->current_test_info())
        return;
    if (auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget())) {
        if (pending->ran)
            *pending->ran = true;
        pending->action(*dialog);
        return;
    }
    if (++pending->tries < 500)
        QTimer::singleShot(5, [pending] { PollModal<T>(pending); });
}

// Runs the action on the modal dialog of class T once it is running (from a
// timer inside its own event loop). The dialog must be ended by the action.
template <class T>
void OnModal(std::function<void(T&)> action, bool* ran = nullptr)
{
    auto pending = std::make_shared<ModalAction<T>>();
    pending->action = std::move(action);
    pending->ran = ran;
    QTimer::singleShot(0, [pending] { PollModal<T>(pending); });
}

// Saves a picture of the widget for a person to look at when
// ORVELLA_GRAB_DIR names a folder.
inline void MaybeGrab(QWidget* widget, const QString& name)
{
    const QByteArray dir = qgetenv("ORVELLA_GRAB_DIR");
    if (dir.isEmpty() || !widget)
        return;
    widget->grab().save(QDir(QString::fromLocal8Bit(dir)).filePath(name + QStringLiteral(".png")));
}

} // namespace edittest
