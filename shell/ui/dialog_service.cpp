/*
 * Implements the dialog service on Qt. Every public method wraps its work in onUiThread, which
 * runs the lambda at once on the user-interface thread; from another thread it queues the lambda
 * there and blocks until it has run. That is why the lambdas can capture the caller's locals by
 * reference and store the result in them. The wait window is counted: the first beginWait creates
 * it and the matching last endWait deletes it. On Unix openWithDesktop starts xdg-open and returns
 * at once; any failure is reported later as a message box from the process's signals.
 */
#include "shell/ui/dialog_service.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QThread>
#include <QUrl>

#include "shell/stop_signals.h"
#include "shell/ui/messages.h"
#include "shell/ui/wait_window.h"

namespace siops {
namespace {

// Information, and any value outside the enum, reach the return after the switch.
QMessageBox::Icon qtIcon(MessageIcon icon) {
    switch (icon) {
        case MessageIcon::Warning:
            return QMessageBox::Warning;
        case MessageIcon::Error:
            return QMessageBox::Critical;
        case MessageIcon::Question:
            return QMessageBox::Question;
        case MessageIcon::Information:
            break;
    }
    return QMessageBox::Information;
}

QString q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

// The order matters: "\r\n" is replaced first, or it would become two breaks. For example,
// "A\r\nB\rC" gives "A\nB\nC".
QString displayText(const std::string& text) {
    QString t = q(text);
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return t;
}

QString qtFileFilter(const std::string& filter) {
    const QStringList parts = q(filter).split(QLatin1Char('|'));
    QStringList out;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1];
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        out << QStringLiteral("%1 (%2)").arg(parts[i], patterns);
    }
    // A filter with no '|' forms no pair, so it is passed to Qt as it is. An empty filter gives an
    // empty string, so the dialog applies no filter.
    if (out.isEmpty() && !filter.empty()) out << q(filter);
    return out.join(QStringLiteral(";;"));
}

// ---- QtDialogService -------------------------------------------------------------------------

QtDialogService::QtDialogService(QWidget* owner) : owner_(owner) {}

// Deletes the wait window if a wait is still open; with none open, wait_ is null and the delete
// does nothing.
QtDialogService::~QtDialogService() { delete wait_; }

void QtDialogService::onUiThread(const std::function<void()>& call) {
    // thread() is the thread that created the object, which is why the service must be created on
    // the user-interface thread. A blocking queued call made from that thread would wait for
    // itself forever, so there the call runs directly.
    if (QThread::currentThread() == thread()) {
        call();
        return;
    }
    QMetaObject::invokeMethod(this, call, Qt::BlockingQueuedConnection);
}

void QtDialogService::showMessage(const UserMessage& message) {
    // A message with show false is dropped here. showMessageWithButton does not check the flag.
    if (!message.show) return;
    showMessageWithButton(message, {});
}

bool QtDialogService::showMessageWithButton(const UserMessage& message, const std::string& button) {
    bool pressed = false;
    onUiThread([&] {
        QMessageBox box(qtIcon(message.icon), q(message.caption), displayText(message.text), QMessageBox::Ok,
                        owner_ ? owner_->window() : nullptr);
        box.setTextFormat(Qt::PlainText);  // a name that looks like markup is shown as typed
        // With an empty button name no extra button is added, and the result stays false.
        QPushButton* extra = button.empty() ? nullptr : box.addButton(q(button), QMessageBox::ActionRole);
        box.setDefaultButton(QMessageBox::Ok);
        // Esc and the close box count as OK, so only a click on the extra button gives true.
        box.setEscapeButton(QMessageBox::Ok);
        box.exec();
        pressed = extra && box.clickedButton() == extra;
    });
    return pressed;
}

bool QtDialogService::askYesNo(const std::string& caption, const std::string& text) {
    // A Cancel answer counts as no.
    return askYesNoOrCancel(caption, text) == Answer::Yes;
}

Answer QtDialogService::askYesNoOrCancel(const std::string& caption, const std::string& text) {
    return question(caption, text, Answer::Yes);
}

Answer QtDialogService::askYesNoDefaultNo(const std::string& caption, const std::string& text) {
    return question(caption, text, Answer::No);
}

Answer QtDialogService::question(const std::string& caption, const std::string& text, Answer defaultAnswer) {
    Answer answer = Answer::Cancel;
    onUiThread([&] {
        QMessageBox box(QMessageBox::Question, q(caption), displayText(text),
                        QMessageBox::Yes | QMessageBox::No, owner_ ? owner_->window() : nullptr);
        box.setTextFormat(Qt::PlainText);
        box.button(QMessageBox::Yes)->setText(QString::fromUtf8(uitext::kSim));
        box.button(QMessageBox::No)->setText(QString::fromUtf8(uitext::kNao));
        box.setDefaultButton(defaultAnswer == Answer::No ? QMessageBox::No : QMessageBox::Yes);
        // Esc and the close box press a button that is not shown: neither Yes nor No.
        QPushButton* stay = box.addButton(QMessageBox::Cancel);
        stay->hide();
        box.setEscapeButton(stay);
        box.exec();
        const QAbstractButton* clicked = box.clickedButton();
        // Any button other than Yes or No, the hidden one included, gives Cancel.
        answer = clicked == box.button(QMessageBox::Yes)  ? Answer::Yes
                 : clicked == box.button(QMessageBox::No) ? Answer::No
                                                          : Answer::Cancel;
    });
    return answer;
}

void QtDialogService::requestTermination() {
    onUiThread([&] {
        terminationRequested_ = true;
        // The quit is queued, so it runs only once control returns to the event loop. The flag is
        // set on the user-interface thread, where terminationRequested() is read.
        QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    });
}

void QtDialogService::beginWait() {
    onUiThread([&] {
        // Only the first of nested calls creates the window. For example, begin, begin, end leaves
        // it shown; the second end deletes it.
        if (waitDepth_++ > 0) return;
        wait_ = new TfrmAguardeVista(owner_ ? owner_->window() : nullptr);
        wait_->setMaximum(1);
        wait_->show();
        // The window is painted and pending events are processed before returning. Without this,
        // it would stay blank while the caller's long work holds the event loop. User input is
        // excluded, so no click starts other work meanwhile.
        wait_->repaint();
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    });
}

void QtDialogService::endWait() {
    onUiThread([&] {
        // An endWait with no open wait is ignored, so the depth never goes below zero.
        if (waitDepth_ == 0 || --waitDepth_ > 0) return;
        delete wait_;
        wait_ = nullptr;
    });
}

std::optional<std::string> QtDialogService::chooseFolder(const std::string& title,
                                                         const std::string& startFolder) {
    std::optional<std::string> chosen;
    onUiThread([&] {
        // An empty result means the dialog was cancelled and leaves the optional empty. A chosen
        // path is returned with the platform's separators, here and in both file pickers.
        const QString dir = QFileDialog::getExistingDirectory(owner_, q(title), q(startFolder));
        if (!dir.isEmpty()) chosen = QDir::toNativeSeparators(dir).toStdString();
    });
    return chosen;
}

std::optional<std::string> QtDialogService::chooseOpenFile(const std::string& title,
                                                           const std::string& filter,
                                                           const std::string& startFolder) {
    std::optional<std::string> chosen;
    onUiThread([&] {
        const QString file =
            QFileDialog::getOpenFileName(owner_, q(title), q(startFolder), qtFileFilter(filter));
        if (!file.isEmpty()) chosen = QDir::toNativeSeparators(file).toStdString();
    });
    return chosen;
}

std::optional<std::string> QtDialogService::chooseSaveFile(const std::string& title,
                                                           const std::string& filter,
                                                           const std::string& suggestedPath) {
    std::optional<std::string> chosen;
    onUiThread([&] {
        const QString file =
            QFileDialog::getSaveFileName(owner_, q(title), q(suggestedPath), qtFileFilter(filter));
        if (!file.isEmpty()) chosen = QDir::toNativeSeparators(file).toStdString();
    });
    return chosen;
}

int QtDialogService::execDialog(QDialog& dialog) {
    int result = QDialog::Rejected;
    // The result stays Rejected unless exec() runs and returns a value.
    onUiThread([&] { result = dialog.exec(); });
    return result;
}

void QtDialogService::openWithDesktop(const std::string& path) {
    onUiThread([&] {
        const QString file = q(path);
        // The reason is appended to the "cannot open" text, which has the file's path filled in.
        // The lambda copies the path because it is used after openWithDesktop has returned.
        const auto fail = [this, file](const QString& reason) {
            showMessage({true, uitext::kAttention,
                         (QString::fromUtf8(uitext::kCannotOpen).arg(file) + reason).toStdString(),
                         MessageIcon::Warning, false});
        };
#ifdef Q_OS_UNIX
        // xdg-open's own complaints go to its captured output, not to the program's standard error.
        auto* process = new QProcess(this);
        // Runs in the child between fork and exec. It unblocks the stop signals, so xdg-open and
        // what it starts do not inherit the program's blocked mask.
        process->setChildProcessModifier([] { stopsignals::unblockInChild(); });
        // When the process fails to start, finished is not emitted, so the process is deleted
        // here. Other errors are left to the finished handler, which deletes it and reports the
        // failure.
        connect(process, &QProcess::errorOccurred, process, [process, fail](QProcess::ProcessError error) {
            if (error != QProcess::FailedToStart) return;
            process->deleteLater();
            fail(QString::fromUtf8(uitext::kOpenToolMissing));
        });
        connect(process, &QProcess::finished, process,
                [process, fail](int code, QProcess::ExitStatus status) {
                    process->deleteLater();
                    if (status == QProcess::NormalExit && code == 0) return;
                    if (status == QProcess::NormalExit && code == 3)  // xdg-open: no program for it
                        fail(QString::fromUtf8(uitext::kOpenNoProgram));
                    else
                        fail(QString::fromUtf8(uitext::kOpenFailed)
                                 .arg(status == QProcess::NormalExit ? code : -1));
                });
        // start returns at once. The process is a child of the service, so one still running is
        // deleted along with it.
        process->start(QStringLiteral("xdg-open"), {file});
#else
        // Elsewhere, opening is synchronous, and any failure is reported as having no program for
        // the file.
        if (!QDesktopServices::openUrl(QUrl::fromLocalFile(file)))
            fail(QString::fromUtf8(uitext::kOpenNoProgram));
#endif
    });
}

}  // namespace siops
