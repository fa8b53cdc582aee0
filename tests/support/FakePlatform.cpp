/*
 * Stands in for the user: message boxes, input boxes and modal windows are recorded first and then
 * served from the head of their queues, with a fallback once a queue is empty.
 */
#include "support/FakePlatform.h"

#include <QWidget>

#include <cerrno>
#include <cstring>

Platform::Answer FakePlatform::messageBox(const QString &text, Icon icon, Buttons buttons, Answer defaultAnswer)
{
    messages.append({text, icon, buttons, defaultAnswer});
    // Runs before an answer is taken, so the hook can still queue the answer to this very box.
    if (onMessage)
        onMessage(messages.last());
    if (!answers.isEmpty())
        return answers.dequeue();
    return buttons == Buttons::Ok ? Answer::Ok : Answer::Yes;
}

QString FakePlatform::inputBox(const QString &prompt, const QString &defaultAnswer)
{
    prompts.append(prompt);
    defaults.append(defaultAnswer);
    return inputAnswers.isEmpty() ? QString() : inputAnswers.dequeue();
}

void FakePlatform::showModal(QWidget &window)
{
    modalWindows.append(&window);
    window.show();
    if (!modalHandlers.isEmpty())
        modalHandlers.dequeue()(window);
    // Covers a missing handler, or one that left the window open.
    if (window.isVisible())
        window.close();
}

bool FakePlatform::startProgram(const QString &path, int &errorNumber, QString &errorText)
{
    started.append(path);
    if (startSucceeds)
        return true;
    errorNumber = ENOENT;
    errorText = QString::fromLocal8Bit(std::strerror(ENOENT));
    return false;
}
