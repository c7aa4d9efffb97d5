/*
 * Each Tick adds 10 to both counters. The step decides whether the pop-up is shown and how big it
 * is, and a step outside 160..169 ends the animation.
 */
#include "audio_popup_animation.h"

#include <cstdlib>

namespace {

constexpr int kOpenWidth = 190, kOpenStep = 160;
constexpr int kCloseWidth = -198, kCloseStep = -170;
constexpr int kGrowth = 10;
constexpr int kShownFrom = 160, kGrowingTo = 169;

}  // namespace

bool AudioPopupAnimation::Request(bool shown) {
  if (Running()) return false;
  m_nWidth = shown ? kCloseWidth : kOpenWidth;
  m_nStep = shown ? kCloseStep : kOpenStep;
  return true;
}

AudioPopupAnimation::Frame AudioPopupAnimation::Tick() {
  m_nStep += kGrowth;
  m_nWidth += kGrowth;
  Frame frame;
  // Opening: a step of 160 becomes 170, so the pop-up is shown at 200 x 170. Closing: -170 becomes
  // -160, so it is hidden.
  frame.show = m_nStep >= kShownFrom;
  frame.size = QSize(std::abs(m_nWidth), std::abs(m_nStep));
  frame.done = !(m_nStep >= kShownFrom && m_nStep <= kGrowingTo);
  if (frame.done) m_nStep = 0;
  return frame;
}
