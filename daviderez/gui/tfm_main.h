#pragma once
// The converter's main window, "Karvex", with two pages: "DOZO Vureruzu",
// the cell-site conversion, and "GPS -> Overlay", the track conversion.
//
// The first page holds the cell-site run's settings: the source and target
// paths (chosen in one file dialog kept between uses, stored exactly as the
// dialog returns them and shown shortened), the conversion mode, "with ID"
// and the marker colour. "make overlay file" runs the conversion on the
// window thread, handling window events at least every 20 ms; "check source
// file" shows the check window beside this one.
//
// Every run writes through overlay documents of its own, but the check
// window rewrites the list a conversion reads, and two runs could write one
// file, so only one run goes on at a time: a run holds the ConversionLock, and each window keeps its start
// button disabled while the lock is held.

#include <QMainWindow>

#include "daviderez/core/site_conversion.h"
#include "daviderez/gui/conversion_lock.h"

class QCheckBox;
class QComboBox;
class QFileDialog;
class QLabel;
class QPushButton;
class QTabWidget;

namespace daviderez {

class ColourComboBox;
class GpsOverlayPage;
class Tfm_check;

class TfmMain : public QMainWindow {
  Q_OBJECT

 public:
  explicit TfmMain(QWidget* parent = nullptr);
  ~TfmMain() override;

  // The window "check source file" shows; it must outlive this window. Its
  // runs take the conversion lock too.
  void SetCheckWindow(Tfm_check* check_window);

  // The cell-site list's path as chosen (the default "./trace_dozo221.log").
  QString SourcePath() const { return source_path_; }
  QString TargetPath() const { return target_path_; }

  ConversionLock& conversion_lock() { return lock_; }

 public slots:
  void bt_makeoverlayClick();
  void bt_integritycheckClick();
  void bt_selectsourceClick();
  void bt_selecttargetClick();

 signals:
  void sourcePathChanged();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  // The status line after a run that converted sites.
  void ShowSiteSummary(const SiteConversionResult& result);
  void FormShow();
  QWidget* BuildCellSitePage();
  // Runs the shared file dialog; true and `path` set when a file was chosen.
  bool ChooseFile(QString& path);
  void ConversionBusyChanged(bool busy);

  ConversionLock lock_;
  Tfm_check* check_window_ = nullptr;
  QString source_path_;
  QString target_path_;
  bool centred_ = false;

  QTabWidget* pages_;
  GpsOverlayPage* gps_page_;
  QFileDialog* file_dialog_ = nullptr;
  QLabel* lb_sourcefile_;
  QLabel* lb_destfile_;
  QPushButton* bt_selectsource_;
  QPushButton* bt_selecttarget_;
  QComboBox* ConvertOptions_;
  QCheckBox* cbWithId_;
  ColourComboBox* colorselect_;
  QLabel* lb_counter_;
  QPushButton* bt_makeoverlay_;
  QPushButton* bt_integritycheck_;
};

}  // namespace daviderez
