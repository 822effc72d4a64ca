// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/radio_group.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionGroupBox>

#include <algorithm>

namespace qvr {
namespace {

// The item's caption as given, whatever the button shows.
constexpr const char* kFullCaption = "qvrFullCaption";

}  // namespace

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
  return b ? b->property(kFullCaption).toString() : QString();
}

void RadioGroup::AddItem(const QString& caption) {
  auto* button = new QRadioButton(caption, this);
  button->setProperty(kFullCaption, caption);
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

// Items share the frame's inside evenly, below its caption and clear of its
// border, whatever the style draws. A caption too long for the frame (a
// device path) keeps its end, where device paths differ (the serial number
// and port of a /dev/serial/by-id name); the whole caption is the tooltip.
// Where the items stand closer than the style's indicator, the indicator is
// drawn smaller so that no two items overlap.
void RadioGroup::LayOutItems() {
  const int count = ItemCount();
  if (count == 0) return;
  QStyleOptionGroupBox option;
  initStyleOption(&option);
  const QRect inside = style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxContents, this);
  const int step = std::max(10, std::min(16, inside.height() / count));
  const int top = inside.top() + std::max(0, (inside.height() - step * count) / 2);
  const int left = inside.left() + 4;
  const int indicatorSize = style()->pixelMetric(QStyle::PM_ExclusiveIndicatorHeight, nullptr, this);
  const QString indicatorStyle = step > indicatorSize
                                     ? QString()
                                     : QString("QRadioButton::indicator { width: %1px; height: %1px; }").arg(step - 2);
  for (int i = 0; i < count; ++i) {
    QAbstractButton* button = buttons_->button(i);
    if (button->styleSheet() != indicatorStyle) button->setStyleSheet(indicatorStyle);
    button->setGeometry(left, top + i * step, inside.right() - left, step);
    const QString full = button->property(kFullCaption).toString();
    const int indicator = style()->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, button) +
                          style()->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, nullptr, button) + 2;
    const QString shown = button->fontMetrics().elidedText(full, Qt::ElideLeft, button->width() - indicator);
    button->setText(shown);
    button->setToolTip(shown == full ? QString() : full);
  }
}

}  // namespace qvr
