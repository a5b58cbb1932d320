#pragma once
// The link's own tests reach its port, its timers and its handlers through
// this probe (the link names it its friend): the program reaches none of them.
#include "link/rzk_link.h"

namespace rzk {

struct LinkProbe {
    static TBComPort* BComPort1(RzkLink& link) { return link.BComPort1; }
    static QTimer* Timer1(RzkLink& link) { return link.Timer1; }
    static QTimer* AnswerTimer(RzkLink& link) { return link.AnswerTimer; }
    static void BComPort1RxChar(RzkLink& link, TBComPort* sender, int count) { link.BComPort1RxChar(sender, count); }
    static void Timer1Timer(RzkLink& link) { link.Timer1Timer(); }
    static void AnswerTimerTimer(RzkLink& link) { link.AnswerTimerTimer(); }
};

}  // namespace rzk
