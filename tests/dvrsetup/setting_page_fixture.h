#pragma once
// What the page tests share: a configuration block as the simulated DVR
// builds it, held the way the setting window holds it; a stand-in main
// window that records the sections the pages upload; and the operator's
// ways of picking list entries.
#include <QComboBox>
#include <functional>
#include <memory>
#include <vector>

#include "QV_cDvrInfo.h"
#include "fake_main_window.h"
#include "section_copy.h"

// The simulator's block for `channels` (type 20 above 4) and video standard,
// after edit (if given) changed its bytes.
std::unique_ptr<QV_cDvrInfo> MakeDvrInfo(int channels, bool pal,
                                         const std::function<void(const dvrsetting::Layout&, std::span<std::uint8_t>)>&
                                             edit = {});
// Section `code` of a whole block, to edit it in MakeDvrInfo.
std::span<std::uint8_t> SectionOf(const dvrsetting::Layout& layout, std::span<std::uint8_t> block, int code);

struct SentSection {
  int opcode;
  SectionCopy bytes;
};

// The main window as the pages see it: records each UM_SEND_DVR_SECTION
// (answering that it went out) and every notice the store would show.
class PageHost {
 public:
  PageHost();
  ~PageHost();
  FakeMainWindow main;
  std::vector<SentSection> sent;
  std::vector<QString> notices;
};

// Picks entry of list with the keyboard, as the operator does.
void PickEntry(QComboBox* list, int entry);
