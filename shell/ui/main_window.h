#pragma once
// The main window TfrmPrincipalSIOPS2016: a multiple-document window with the black top band
// (banner, "Sair"), the left button bar (group "BIMESTRAL", button spGeraBim), the menu
// "Relacionamento das Tabelas" and the status bar (fiscal year, entity, version, user). It keeps at
// most one child window open and carries the program's focus highlight.
//
// The two menu items emit relationshipEditorRequested(revenue); the program connects it to the
// relationship editor.

#include <QMainWindow>
#include <QPointer>

class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QToolButton;

namespace siops {

class ActionGuard;
class DialogService;
class Tdm;
class TfrmGerarBimestral;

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
    TfrmGerarBimestral* frmGerarBimestral() const;
    int childCount() const;

    QToolButton* spGeraBim = nullptr;
    QToolButton* btnSair = nullptr;
    QMdiArea* mdiArea = nullptr;
    QAction* actRevenueRelationship = nullptr;
    QAction* actExpenseRelationship = nullptr;

public slots:
    void FormShow();
    void spGeraBimClick();
    void btnSairClick();

signals:
    void relationshipEditorRequested(bool revenue);

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    bool closeActiveChild();  // false when the child refused to close
    QMdiSubWindow* activeChild() const;
    void runningChanged(bool running);

    Tdm& dm_;
    DialogService& dialogs_;
    ActionGuard& guard_;
    QString user_;
    QLabel* panels_[4] = {};
    QWidget* leftBar_ = nullptr;
    QPointer<TfrmGerarBimestral> frmGerarBimestral_;
    bool shown_ = false;
};

}  // namespace siops
