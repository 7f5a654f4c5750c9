#pragma once
// The wait window TfrmAguardeVista: tells the user that a long query or save is running. Borderless,
// 399 x 100, centred on the screen, money-green, a logo at the left and the caption "Aguarde...".
//   TfrmAguardeVista wait(parent);
//   wait.setMaximum(1);          // every caller sets 1: no progress bar
//   wait.show();                 // the wait cursor is set on show and restored on hide/destruction
//   ... the work ...             // (or, simpler: WaitScope scope(dialogs); dialogs' beginWait/endWait)
// Tag 99 (setTag(99)) hides the progress bar and keeps the caption the caller set; otherwise the bar
// shows only when its maximum is not 1 and the caption is reset to "Aguarde...". The window is
// created for one wait and destroyed after it; the cursor is always the default one again after that.

#include <QDialog>

class QLabel;
class QProgressBar;

namespace siops {

class TfrmAguardeVista : public QDialog {
    Q_OBJECT
public:
    explicit TfrmAguardeVista(QWidget* parent = nullptr);
    ~TfrmAguardeVista() override;

    void setTag(int tag);
    int tag() const { return tag_; }
    void setMaximum(int maximum);

    QLabel* lblCaption = nullptr;
    QProgressBar* PROGRESS = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void restoreCursor();
    int tag_ = 0;
    bool cursorSet_ = false;
};

}  // namespace siops
