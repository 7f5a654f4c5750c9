#pragma once
// The help picture TfrmHelp: a small window captioned "Ajuda", with only a close box, client area
// 570 x 144, showing one annotated picture (559 x 129) of how to fill in the generation window.
// Centred on its parent (the main window). Created for one use, shown modally through the dialog
// service, destroyed after it closes:
//   TfrmHelp help(this);
//   dialogs.execDialog(help);
// The picture is the resource "help-picture" of resources/siops.qrc (a PNG made from a screenshot of the
// generation window). Nothing else is in the window; it holds no state and raises nothing.

#include <QDialog>

class QLabel;

namespace siops {

class TfrmHelp : public QDialog {
    Q_OBJECT
public:
    explicit TfrmHelp(QWidget* parent = nullptr);
    QLabel* picture = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
};

}  // namespace siops
