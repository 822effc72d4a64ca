// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/radio_group.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QRadioButton>

#include <algorithm>

namespace qvr {

RadioGroup::RadioGroup(const QString& caption, const QStringList& items, QWidget* parent)
    : QGroupBox(caption, parent), buttons_(new QButtonGroup(this)) {
  buttons_->setExclusive(true);
  for (const QString& item : items) AddItem(item);
  connect(buttons_, &QButtonGroup::idClicked, this, &RadioGroup::Clicked);
}

int RadioGroup::ItemIndex() const { return buttons_->checkedId(); }

void RadioGroup::SetItemIndex(int index) {
  if (QAbstractButton* b = buttons_->button(index)) {
    b->setChecked(true);
    return;
  }
  // No item: an exclusive group cannot uncheck, so lift exclusivity briefly.
  if (QAbstractButton* checked = buttons_->checkedButton()) {
    buttons_->setExclusive(false);
    checked->setChecked(false);
    buttons_->setExclusive(true);
  }
}

int RadioGroup::ItemCount() const { return static_cast<int>(buttons_->buttons().size()); }

QString RadioGroup::ItemCaption(int index) const {
  QAbstractButton* b = buttons_->button(index);
  return b ? b->text() : QString();
}

void RadioGroup::AddItem(const QString& caption) {
  auto* button = new QRadioButton(caption, this);
  buttons_->addButton(button, ItemCount());
  button->show();
  LayOutItems();
}

void RadioGroup::RemoveItemsFrom(int index) {
  for (int i = ItemCount() - 1; i >= index; --i) {
    QAbstractButton* b = buttons_->button(i);
    buttons_->removeButton(b);
    delete b;
  }
  LayOutItems();
}

void RadioGroup::resizeEvent(QResizeEvent* event) {
  QGroupBox::resizeEvent(event);
  LayOutItems();
}

void RadioGroup::LayOutItems() {
  const int count = ItemCount();
  if (count == 0) return;
  const int top = 15;
  const int step = std::min(14, std::max(10, (height() - top - 4) / count));
  for (int i = 0; i < count; ++i) {
    buttons_->button(i)->setGeometry(8, top + i * step, width() - 12, std::min(step, 17));
  }
}

}  // namespace qvr
