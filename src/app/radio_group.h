// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QGroupBox>
#include <QStringList>

class QButtonGroup;

namespace qvr {

// A captioned frame of mutually exclusive items with a 0-based item index
// (-1: none). Items are stacked evenly inside the frame.
class RadioGroup final : public QGroupBox {
  Q_OBJECT
 public:
  RadioGroup(const QString& caption, const QStringList& items, QWidget* parent);

  int ItemIndex() const;
  void SetItemIndex(int index);  // -1 clears the selection
  int ItemCount() const;
  QString ItemCaption(int index) const;
  // Adds an item at the end (used for a port the panel does not list).
  void AddItem(const QString& caption);
  void RemoveItemsFrom(int index);

 signals:
  void Clicked(int index);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void LayOutItems();
  QButtonGroup* buttons_;
};

}  // namespace qvr
