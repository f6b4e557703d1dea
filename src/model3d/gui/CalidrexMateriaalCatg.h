#pragma once
// A new material category for the node picked in the picture window.

#include "app/gui/DialogSupport.h"

#include <cstddef>

class QComboBox;
class QLabel;
class QPushButton;
class TLabelEffect;

class TCalidrexMateriaalCategorie : public TCalidrexForm {
    Q_OBJECT
public:
    explicit TCalidrexMateriaalCategorie(QWidget* parent = nullptr);
    ~TCalidrexMateriaalCategorie() override;
    void RetranslateTexts() override;

    bool EditsJob() const override { return true; }

    void FormActivate() override;
    void ComboBox1Change();
    void BitBtn1Click(); // OK
    void BitBtn2Click(); // Cancel

    TLabelEffect* LabelEffect1;
    QLabel* Label2;       // present category (set by the picture window)
    QLabel* Label3;       // "New material category no."
    QComboBox* ComboBox1; // new category
    QPushButton *BitBtn1, *BitBtn2, *BitBtn3; // OK, Cancel, help
    std::size_t Node = 0; // the node number the dialog was opened for; 0: none
    int Existing = 0;     // the node's category that Label2 shows; 0: none shown
};

// What the picture window does on a double click on node number `node` of the
// grid: closes an open dialog and opens a new one that closes with `owner`, its
// label showing `category` (text 941) in the category's colour. OK changes that
// node, wherever the mouse went since.
TCalidrexMateriaalCategorie* OpenMaterialCategoryDialog(QWidget* owner, std::size_t node, int category);
