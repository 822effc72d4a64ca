// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ptt_settings_store.h"

#include <QSettings>

namespace qvr {

namespace {

// Loads and saves the keying method and its fields in the group "ptt" of the program's settings
// store. ProgramSettings::Ptt and SetPtt use the same store, keys and method words, so a change to
// the format here has to be made there too.
const char* MethodName(PttMethod method) {
  switch (method) {
    case PttMethod::HamlibCat: return "hamlib-cat";
    case PttMethod::Cm108: return "cm108";
    case PttMethod::SerialLines: break;
  }
  return "serial";
}

// The reverse of MethodName; an empty or unknown word gives SerialLines.
PttMethod MethodNamed(const QString& name) {
  if (name == "hamlib-cat") return PttMethod::HamlibCat;
  if (name == "cm108") return PttMethod::Cm108;
  return PttMethod::SerialLines;
}

}  // namespace

PttSettings LoadPttSettings() {
  QSettings store("QuillonVR", "QuillonVR");
  PttSettings s;
  store.beginGroup("ptt");
  s.method = MethodNamed(store.value("method").toString());
  // The default is the field's own starting value, so a missing key changes nothing.
  s.rigModel = store.value("rigModel", s.rigModel).toInt();
  s.rigPort = store.value("rigPort", QString::fromStdString(s.rigPort)).toString().toStdString();
  s.rigSpeed = store.value("rigSpeed", s.rigSpeed).toInt();
  s.hidrawPath = store.value("hidrawPath", QString::fromStdString(s.hidrawPath)).toString().toStdString();
  s.gpio = store.value("gpio", s.gpio).toInt();
  return s;
}

void SavePttSettings(const PttSettings& s) {
  QSettings store("QuillonVR", "QuillonVR");
  store.beginGroup("ptt");
  store.setValue("method", MethodName(s.method));
  store.setValue("rigModel", s.rigModel);
  store.setValue("rigPort", QString::fromStdString(s.rigPort));
  store.setValue("rigSpeed", s.rigSpeed);
  store.setValue("hidrawPath", QString::fromStdString(s.hidrawPath));
  store.setValue("gpio", s.gpio);
}

}  // namespace qvr
