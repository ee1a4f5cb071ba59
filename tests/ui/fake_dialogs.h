#pragma once

#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <optional>
#include <vector>

#include "ui/user_dialogs.h"

namespace juanzhi::test {

// A user whose answers to the dialogs are written in advance. An unscripted
// question is answered as if cancelled.
class FakeDialogs : public ui::UserDialogs {
  public:
    struct FilesQuestion {
        QString title;
        QString filter;
        QString folder;
    };
    struct Message {
        QString text;
        QString title;
    };

    std::deque<QStringList> filesAnswers;
    std::deque<QString> fileAnswers;  // an empty answer cancels
    // Runs while a dialog is open, to look at the window at that moment.
    std::function<void()> whileOpen;

    std::vector<FilesQuestion> filesQuestions;
    int fileQuestions = 0;
    std::vector<Message> messages;
    std::deque<bool> confirmAnswers;
    std::vector<Message> questions;

    QStringList chooseFiles(const QString& title, const QString& filter,
                            const QString& folder) override {
        filesQuestions.push_back({title, filter, folder});
        if (whileOpen) {
            whileOpen();
        }
        if (filesAnswers.empty()) {
            return {};
        }
        QStringList answer = filesAnswers.front();
        filesAnswers.pop_front();
        return answer;
    }

    std::optional<QString> chooseFile() override {
        ++fileQuestions;
        if (whileOpen) {
            whileOpen();
        }
        if (fileAnswers.empty()) {
            return std::nullopt;
        }
        const QString answer = fileAnswers.front();
        fileAnswers.pop_front();
        if (answer.isEmpty()) {
            return std::nullopt;
        }
        return answer;
    }

    void showMessage(const QString& text, const QString& title) override {
        if (whileOpen) {
            whileOpen();
        }
        messages.push_back({text, title});
    }

    // Recorded as a message; the folder it offered to open, in `folders`.
    void showMessageWithFolder(const QString& text, const QString& title,
                               const QString& folder) override {
        showMessage(text, title);
        folders.push_back(folder);
    }
    std::vector<QString> folders;

    // Answered from `confirmAnswers`; an unscripted question is cancelled,
    // as its default button would.
    bool confirm(const QString& text, const QString& title) override {
        questions.push_back({text, title});
        asking_ = true;
        dismissed_ = false;
        if (whileOpen) {
            whileOpen();
        }
        asking_ = false;
        if (confirmAnswers.empty()) {
            return false;
        }
        const bool answer = confirmAnswers.front();
        confirmAnswers.pop_front();
        return answer && !dismissed_;
    }

    // A question open is closed as 取消 would: the answer scripted for it
    // is used up, and not given.
    void dismissQuestion() override {
        if (asking_) {
            dismissed_ = true;
            ++dismissedQuestions;
        }
    }
    int dismissedQuestions = 0;

  private:
    bool asking_ = false;
    bool dismissed_ = false;
};

}  // namespace juanzhi::test
