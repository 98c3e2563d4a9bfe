#include "report/preview.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QPointer>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QScrollBar>
#include <QShortcut>
#include <QSplitter>
#include <QToolBar>
#include <QVBoxLayout>

#include "vcl/dialogs.h"
#include "vcl/forms.h"
#include "win/folders.h"

namespace report {

namespace {
std::function<void(QDialog&)>& Hook() {
  static std::function<void(QDialog&)> h;
  return h;
}
constexpr double kScreenDpi = 96;
}  // namespace

int ExecDialog(QDialog& d) {
  // The window the dialog was opened from gets the keyboard back when it closes.
  QPointer<QWidget> opener = d.parentWidget() ? d.parentWidget()->window() : QApplication::activeWindow();
  int result = 0;
  if (Hook()) {
    Hook()(d);
    result = d.result();
  } else {
    result = d.exec();
  }
  vcl::ReturnFocusTo(opener);
  return result;
}

ScopedDialogHook::ScopedDialogHook(std::function<void(QDialog&)> hook) : hook_(std::move(hook)) {
  previous_ = Hook();
  Hook() = [this](QDialog& d) {
    ++count_;
    if (hook_) hook_(d);
  };
}

ScopedDialogHook::~ScopedDialogHook() { Hook() = previous_; }

// ---- PreviewWidget ----

PreviewWidget::PreviewWidget(QWidget* parent) : QScrollArea(parent), label_(new QLabel) {
  label_->setAlignment(Qt::AlignCenter);
  setWidget(label_);
  setAlignment(Qt::AlignCenter);
  setBackgroundRole(QPalette::Dark);
}

void PreviewWidget::SetPages(const QVector<PreparedPage>* pages) {
  pages_ = pages;
  page_ = PageCount() > 0 ? 1 : 0;
  Redraw();
  emit PageChanged(page_);
}

int PreviewWidget::PageCount() const { return pages_ ? pages_->size() : 0; }

void PreviewWidget::SetPageNo(int pageNo) {
  const int n = PageCount();
  int p = n == 0 ? 0 : std::clamp(pageNo, 1, n);
  if (p == page_) return;
  page_ = p;
  Redraw();
  emit PageChanged(page_);
}

void PreviewWidget::SetZoom(int percent) {
  int z = std::clamp(percent, 10, 400);
  if (z == zoom_) return;
  zoom_ = z;
  Redraw();
  emit ZoomChanged(zoom_);
}

void PreviewWidget::ZoomToPage() {
  if (page_ == 0) return;
  const QSizeF mm = (*pages_)[page_ - 1].size;
  const QSize view = viewport()->size() - QSize(8, 8);
  double zx = view.width() / (mm.width() / 25.4 * kScreenDpi);
  double zy = view.height() / (mm.height() / 25.4 * kScreenDpi);
  SetZoom(static_cast<int>(std::min(zx, zy) * 100));
}

void PreviewWidget::ZoomToWidth() {
  if (page_ == 0) return;
  const QSizeF mm = (*pages_)[page_ - 1].size;
  const int width = viewport()->width() - 8 - verticalScrollBar()->sizeHint().width();
  SetZoom(static_cast<int>(width / (mm.width() / 25.4 * kScreenDpi) * 100));
}

QImage PreviewWidget::PageImage() const {
  if (page_ == 0) return {};
  const PreparedPage& pg = (*pages_)[page_ - 1];
  const double pxPerMm = kScreenDpi * zoom_ / 100.0 / 25.4;
  QImage img(QSize(std::max(1, qRound(pg.size.width() * pxPerMm)), std::max(1, qRound(pg.size.height() * pxPerMm))),
             QImage::Format_RGB32);
  img.fill(Qt::white);
  QPainter p(&img);
  PaintPage(p, pg, pxPerMm);
  return img;
}

void PreviewWidget::Redraw() {
  if (page_ == 0) {
    label_->setPixmap(QPixmap());
    label_->setText(QString());
    label_->resize(viewport()->size());
    return;
  }
  label_->setPixmap(QPixmap::fromImage(PageImage()));
  label_->adjustSize();
}

// ---- PreviewDialog ----

PreviewDialog::PreviewDialog(Report& report, QWidget* parent)
    : QDialog(parent), report_(report), viewer_(new PreviewWidget), status_(new QLabel), zoomBox_(new QComboBox) {
  setWindowTitle(QStringLiteral("打印预览"));
  setWindowFlag(Qt::WindowMaximizeButtonHint);
  resize(900, 700);
  auto* bar = new QToolBar;
  bar->addAction(QStringLiteral("打印"), this, [this] { PrintReport(); })->setShortcut(QKeySequence::Print);
  bar->addAction(QStringLiteral("导出PDF"), this, [this] { ExportPdf(); });
  bar->addSeparator();
  bar->addAction(QStringLiteral("整页"), viewer_, &PreviewWidget::ZoomToPage);
  bar->addAction(QStringLiteral("页宽"), viewer_, &PreviewWidget::ZoomToWidth);
  for (int z : {50, 75, 90, 100, 150, 200}) zoomBox_->addItem(QStringLiteral("%1%").arg(z), z);
  zoomBox_->setCurrentIndex(zoomBox_->findData(100));
  bar->addWidget(zoomBox_);
  connect(zoomBox_, &QComboBox::activated, this, [this](int i) { viewer_->SetZoom(zoomBox_->itemData(i).toInt()); });
  bar->addSeparator();
  bar->addAction(QStringLiteral("首页"), viewer_, &PreviewWidget::First);
  bar->addAction(QStringLiteral("上页"), viewer_, &PreviewWidget::Prior);
  bar->addAction(QStringLiteral("下页"), viewer_, &PreviewWidget::Next);
  bar->addAction(QStringLiteral("尾页"), viewer_, &PreviewWidget::Last);
  bar->addSeparator();
  bar->addAction(QStringLiteral("关闭"), this, &QDialog::reject);
  new QShortcut(QKeySequence(Qt::Key_PageDown), this, [this] { viewer_->Next(); });
  new QShortcut(QKeySequence(Qt::Key_PageUp), this, [this] { viewer_->Prior(); });

  auto* lay = new QVBoxLayout(this);
  lay->setContentsMargins(0, 0, 0, 0);
  lay->addWidget(bar);
  lay->addWidget(viewer_, 1);
  lay->addWidget(status_);
  connect(viewer_, &PreviewWidget::PageChanged, this, &PreviewDialog::UpdateStatus);
  connect(viewer_, &PreviewWidget::ZoomChanged, this, [this](int z) {
    int i = zoomBox_->findData(z);
    if (i < 0) {
      zoomBox_->addItem(QStringLiteral("%1%").arg(z), z);
      i = zoomBox_->count() - 1;
    }
    zoomBox_->setCurrentIndex(i);
  });
  viewer_->SetPages(&report_.Pages());
  UpdateStatus();
}

QString PreviewDialog::StatusText() const { return status_->text(); }

void PreviewDialog::UpdateStatus() {
  status_->setText(QStringLiteral(" 第 %1 页  共 %2 页").arg(viewer_->PageNo()).arg(viewer_->PageCount()));
}

bool PreviewDialog::PrintReport() {
  if (report_.Print()) return true;
  vcl::MsgBox(QStringLiteral("没有安装打印机或安装打印机驱动错误！"), vcl::MsgButtons::Ok, vcl::MsgIcon::Error, this);
  return false;
}

bool PreviewDialog::ExportPdf() {
  vcl::SaveDialog d;
  d.Filter = QStringLiteral("PDF 文件 (*.pdf)|*.pdf");
  // Proposed: the user's documents folder and a name from the report (and bill).
  const QString documents = QString::fromStdWString(win::SpecialFolder(CSIDL_PERSONAL));
  d.InitialDir = documents.isEmpty() ? QDir::homePath() : documents;
  QDir().mkpath(d.InitialDir);  // a fresh account may not have made it yet
  d.FileName = QDir(d.InitialDir).filePath(report_.DocumentName() + QStringLiteral(".pdf"));
  if (!d.Execute(this)) return false;
  QString path = d.FileName;
  if (!path.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive)) path += QLatin1String(".pdf");
  if (report_.ExportToPdf(path)) return true;
  vcl::MsgBox(QStringLiteral("导出PDF失败：") + report_.LastError(), vcl::MsgButtons::Ok, vcl::MsgIcon::Error, this);
  return false;
}

// ---- DesignerDialog ----

QString DesignerDialog::EmptyTemplate() {
  return QStringLiteral(
      "<report>\n"
      "  <page paper=\"A4\" left=\"10\" top=\"10\" right=\"10\" bottom=\"10\" font=\"SimSun\" size=\"10\">\n"
      "    <title height=\"12\">\n"
      "      <memo left=\"0\" top=\"0\" width=\"190\" height=\"10\" align=\"center\" size=\"16\" bold=\"true\">[kvz_title]</memo>\n"
      "    </title>\n"
      "  </page>\n"
      "</report>\n");
}

DesignerDialog::DesignerDialog(const QString& path, QWidget* parent)
    : QDialog(parent), path_(path), editor_(new QPlainTextEdit), status_(new QLabel), viewer_(new PreviewWidget) {
  setWindowTitle(QStringLiteral("报表设计 - ") + path);
  resize(1100, 750);
  QFont mono(QStringLiteral("DejaVu Sans Mono"));
  mono.setStyleHint(QFont::Monospace);
  editor_->setFont(mono);
  editor_->setLineWrapMode(QPlainTextEdit::NoWrap);
  QFile f(path);
  if (!path.isEmpty() && f.open(QIODevice::ReadOnly)) editor_->setPlainText(QString::fromUtf8(f.readAll()));
  else editor_->setPlainText(EmptyTemplate());

  auto* check = new QPushButton(QStringLiteral("检查并预览"));
  auto* save = new QPushButton(QStringLiteral("保存"));
  auto* close = new QPushButton(QStringLiteral("关闭"));
  connect(check, &QPushButton::clicked, this, [this] { Check(); });
  connect(save, &QPushButton::clicked, this, [this] { Save(); });
  connect(close, &QPushButton::clicked, this, &QDialog::reject);
  new QShortcut(QKeySequence::Save, this, [this] { Save(); });

  auto* split = new QSplitter;
  split->addWidget(editor_);
  split->addWidget(viewer_);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(status_, 1);
  buttons->addWidget(check);
  buttons->addWidget(save);
  buttons->addWidget(close);
  auto* lay = new QVBoxLayout(this);
  lay->addWidget(split, 1);
  lay->addLayout(buttons);
  viewer_->SetZoom(75);
  Check();
}

QString DesignerDialog::Text() const { return editor_->toPlainText(); }
void DesignerDialog::SetText(const QString& text) { editor_->setPlainText(text); }
QString DesignerDialog::Status() const { return status_->text(); }

bool DesignerDialog::Check() {
  const QString folder = path_.isEmpty() ? QString() : QFileInfo(path_).absolutePath();
  if (!sample_.LoadFromText(Text().toUtf8(), folder)) {
    viewer_->SetPages(nullptr);
    status_->setText(QStringLiteral("模板有误：") + sample_.LastError());
    return false;
  }
  // Without data the layout shows its fixed texts and frames.
  sample_.PrepareReport(true);
  viewer_->SetPages(&sample_.Pages());
  status_->setText(sample_.Warnings().isEmpty() ? QStringLiteral("模板正确")
                                                : QStringLiteral("模板可用，表达式提示：") + sample_.Warnings().join("; "));
  return true;
}

bool DesignerDialog::Save() {
  if (!Check()) return false;
  QSaveFile f(path_);
  if (path_.isEmpty() || !f.open(QIODevice::WriteOnly) || f.write(Text().toUtf8()) < 0 || !f.commit()) {
    status_->setText(QStringLiteral("无法保存：") + path_);
    return false;
  }
  status_->setText(QStringLiteral("已保存"));
  return true;
}

}  // namespace report
