#pragma once
// The document of the main window: the program keeps nothing in it (the
// address book and everything else live in the site database), so a new
// document is empty and nothing is stored or loaded.
class QV_cKARVDoc {
 public:
  bool OnNewDocument() { return true; }
};
