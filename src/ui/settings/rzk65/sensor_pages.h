#pragma once
// The sensor unit's pages of the RZK65 test window: "Аналоговые",
// "Дискретные" and "Юстировка". They fill the three pages of the window's
// page control and talk to the sensor unit (bus number 000) with "#MRN"
// commands that wait in the window's pending-command slot and go out at the
// next poll tick; the answers come back through the window.
#include <QObject>

#include <functional>
#include <string>

#include "protocol/analog_channels.h"

class QTabWidget;

namespace rzk {

class DeviceLink;

class TSensorPages : public QObject {
    Q_OBJECT
public:
    // pageControl: the window's sPageControl1 with its three pages, in this
    // order, already added. pend: puts a complete command text into the
    // window's pending-command slot. channels: the shared analog table.
    TSensorPages(QTabWidget* pageControl, DeviceLink& link, std::function<void(const std::string&)> pend,
                 AnalogChannelTable& channels);
    ~TSensorPages() override;

    // Answers routed by the window (the text from the first "~" up to the
    // frame's checksum, which is not part of it). An analog answer whose
    // channel, type or unit is not a number raises EConvertError after
    // applying what came before it. A field the answer does not hold whole
    // (cut short by its end) is not shown and changes nothing: no selector,
    // value edit, decimal-point position or coefficient display takes part of
    // a field.
    void ParseSensorChannelReply(const std::string& text);
    void ParseCalibrationReply(const std::string& text);

    // The pages' state each time the window is shown: no sensor type, unit or
    // discrete sense chosen, channel 1 on both channel selectors, the value
    // edits, the coefficient edit and display empty, no sensor type known for
    // channels 1 and 2. Also done by itself when the page control is shown.
    void Reset();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Impl;
    Impl* impl_ = nullptr;
};

}  // namespace rzk
