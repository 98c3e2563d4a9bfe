// dealerdesk's own controls: the picture button of the main window's short-cut pictures,
// the combo box whose drop-down is a check list and the print-choice buttons of the
// prompts that complete a bill.
#pragma once
#include <QComboBox>
#include <QPixmap>
#include <QWidget>
#include <array>

class QBoxLayout;
class QLabel;
class QFrame;
class QListWidget;
class QPushButton;
namespace vcl {
class Connection;
class Form;
class LabelledGrid;
}

class QDateEdit;
class QLineEdit;
class QRadioButton;

namespace dealer {

// A picture that acts as a button and lifts by 2 pixels while the mouse is over it.
class TASActiveButton : public QWidget {
  Q_OBJECT
 public:
  explicit TASActiveButton(QWidget* parent = nullptr);

  QString About;
  void SetPicture(const QPixmap& p);
  const QPixmap& Picture() const { return picture_; }
  void SetAutoSize(bool on);
  bool AutoSize() const { return autoSize_; }
  void SetCenter(bool on);
  bool Center() const { return center_; }
  void SetStretch(bool on);
  bool Stretch() const { return stretch_; }
  void SetProportional(bool on);
  bool Proportional() const { return proportional_; }
  bool IncrementalDisplay = false;
  // Design mode: a dotted frame along the edges and no lifting.
  void SetDesigning(bool on);
  bool Active() const { return active_; }
  // Where the picture is drawn in the client area.
  QRect DestRect() const;

 signals:
  void OnActiveChange(bool active);
  void OnClick();
  void OnDblClick();

 protected:
  void paintEvent(QPaintEvent*) override;
  void enterEvent(QEnterEvent*) override;
  void leaveEvent(QEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;
  void mouseDoubleClickEvent(QMouseEvent*) override;
  void resizeEvent(QResizeEvent*) override;

 private:
  void PictureChanged();
  void SetActive(bool on);
  QPixmap picture_;
  bool autoSize_ = false, center_ = false, stretch_ = false, proportional_ = false;
  bool designing_ = false, active_ = false, pressed_ = false;
};

// A combo box whose drop-down is a check list; its text is the ticked items in list
// order joined by ",", each trimmed and cut before the first SplitterFlag.
class TXSpaceMutiSelectComboBox : public QComboBox {
  Q_OBJECT
 public:
  explicit TXSpaceMutiSelectComboBox(QWidget* parent = nullptr);
  ~TXSpaceMutiSelectComboBox() override;

  bool HorzScrollBar = false;
  QString SplitterFlag = QStringLiteral(" ");

  QString Text() const { return text_; }
  const QList<int>& CheckedIndexes() const { return checked_; }
  void SetCheckedIndexes(const QList<int>& indexes);  // and the text to match

  void showPopup() override;
  void hidePopup() override;
  // The drop-down and its check list (for forms that look inside, and for tests).
  QFrame* Popup() const { return popup_; }
  QListWidget* CheckList() const { return list_; }
  void SelectAll();
  void DeselectAll();

 signals:
  void TextChanged(const QString& text);

 protected:
  void paintEvent(QPaintEvent*) override;
  bool eventFilter(QObject* obj, QEvent* ev) override;

 private:
  void TakeFromPopup();
  QString JoinChecked() const;
  QFrame* popup_;
  QListWidget* list_;
  QList<int> checked_;
  QString text_;
};

// The buttons of a prompt that completes a bill, added to `row`: Btn_1 "<verb>打印" (F1),
// Btn_2 "<verb>打印预览" (F2), Btn_3 "<verb>不打印" (F3) and Btn_4 "取消返回" (F4), which
// rejects the prompt.
std::array<QPushButton*, 4> AddPrintChoiceButtons(vcl::Form* form, QBoxLayout* row, const QString& verb);
// Words the first three of them with another verb, e.g. "保存" for a bill that is only saved.
void SetPrintChoiceVerb(const std::array<QPushButton*, 4>& buttons, const QString& verb);

// A date box named `name` in `owner`, "yyyy-MM-dd" with a drop-down calendar.
QDateEdit* NewDateBox(QWidget* owner, const QString& name);
// The match-mode pair of the searches, "精确" and "模糊" (ticked), added to `row`.
struct MatchModeButtons {
  QRadioButton* exact;
  QRadioButton* fuzzy;
};
MatchModeButtons AddMatchModeButtons(QWidget* owner, QBoxLayout* row);
// A line edit named `name` in `owner`, added to `fields` after a label.
QLineEdit* AddLabelledEdit(QWidget* owner, vcl::LabelledGrid& fields, const QString& name, const QString& label);
// A picker's line saying where its items are set up ("还没有维修项目：请在【…】中添加。"), added to
// `layout` and shown only while `countSql` (a fixed statement counting the items the picker
// lists) counts none, as in a new account set.
QLabel* AddWhereKeptHint(QWidget* owner, QBoxLayout* layout, vcl::Connection& conn, const QString& countSql,
                         const QString& text);

}  // namespace dealer
