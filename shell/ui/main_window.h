#pragma once
// The main window TfrmPrincipalSIOPS2016: a multiple-document window with the black top band
// (banner, "Sair"), the left button bar (group "BIMESTRAL", button spGeraBim), the menu
// "Relacionamento das Tabelas" and the status bar (fiscal year, entity, version, user). It keeps at
// most one child window open and carries the program's focus highlight.
//
// The window knows no subsystem window: the program registers what the button spGeraBim opens
// (setBimonthlyWindow) and connects relationshipEditorRequested(revenue), which the two menu items
// emit, to the relationship editor (app/ui/wiring.h). A child that is busy (a run in progress) says
// so through setChildBusy: the window then keeps it open and disables what would open another.

#include <QMainWindow>
#include <QPointer>
#include <functional>

class QLabel;
class QMenu;
class QMdiArea;
class QMdiSubWindow;
class QToolButton;

namespace siops {

class ActionGuard;
class DialogService;
class Tdm;

class TfrmPrincipalSIOPS2016 : public QMainWindow {
    Q_OBJECT
public:
    // user: the name of the user logged into the launching main module (may be empty).
    TfrmPrincipalSIOPS2016(Tdm& dm, DialogService& dialogs, ActionGuard& guard, QString user,
                           QWidget* parent = nullptr);

    // The program's version: four numbers joined by ".", from the build.
    static QString VERSAO_EXECUTAVEL();
    // The caption for the installed executable's modification time (none: the initial caption).
    static QString captionFor(const QDateTime* installed, const QString& version);

    QString panelText(int panel) const;
    const QString& user() const { return user_; }  // as given (may be empty)
    int childCount() const;

    // What spGeraBim opens: a new child window, created for one use.
    using ChildWindowFactory = std::function<QWidget*()>;
    void setBimonthlyWindow(ChildWindowFactory factory) { bimonthlyWindow_ = std::move(factory); }
    // The window spGeraBim opened, while it is open.
    QWidget* bimonthlyWindow() const { return bimonthlyChild_.data(); }

    QToolButton* spGeraBim = nullptr;
    QToolButton* btnSair = nullptr;
    QMdiArea* mdiArea = nullptr;
    QAction* actRevenueRelationship = nullptr;
    QAction* actExpenseRelationship = nullptr;
    // "Instalação" > "Trocar Instalação…": shown only when the program offers it (a start from the
    // desktop); emits installationSwitchRequested.
    QMenu* mnuInstalacao = nullptr;
    QAction* actSwitchInstallation = nullptr;
    void setInstallationMenuVisible(bool visible);
    // A child window is in the middle of work that must not be interrupted (a run).
    bool childBusy() const { return childBusy_ && bimonthlyChild_; }

public slots:
    void FormShow();
    void spGeraBimClick();
    void btnSairClick();
    // A child window started or ended work that must not be interrupted.
    void setChildBusy(bool busy);

signals:
    void relationshipEditorRequested(bool revenue);
    void installationSwitchRequested();

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;  // dialogs of this window closing

private:
    bool closeActiveChild();  // false when the child refused to close
    QMdiSubWindow* activeChild() const;
    // The focus is on the main window itself (not on a child window or one of its own buttons).
    bool focusIsOwn(const QWidget* focus) const;
    // After a dialog closes: the focus back in the active child window, or on spGeraBim, never on
    // the main window itself, so that an Esc meant for the dialog does not end the program.
    void restoreFocus();

    Tdm& dm_;
    DialogService& dialogs_;
    ActionGuard& guard_;
    QString user_;
    QLabel* panels_[4] = {};
    QWidget* leftBar_ = nullptr;
    ChildWindowFactory bimonthlyWindow_;
    QPointer<QWidget> bimonthlyChild_;
    bool childBusy_ = false;
    bool shown_ = false;
};

}  // namespace siops
