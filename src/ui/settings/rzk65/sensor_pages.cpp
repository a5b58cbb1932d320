#include "ui/settings/rzk65/sensor_pages.h"

#include <QTabWidget>

#include "ui/main/rzk_link.h"

namespace rzk {

struct TSensorPages::Impl {
    QTabWidget* pageControl;
    RzkLink& link;
    std::function<void(const std::string&)> pend;
    AnalogChannelTable& channels;
};

TSensorPages::TSensorPages(QTabWidget* pageControl, RzkLink& link, std::function<void(const std::string&)> pend,
                           AnalogChannelTable& channels)
    : QObject(pageControl), impl_(new Impl{pageControl, link, std::move(pend), channels})
{
}

// The pages' controls are not laid out yet: the answers are accepted and left
// unapplied.
void TSensorPages::ParseSensorChannelReply(const std::string&) {}
void TSensorPages::ParseCalibrationReply(const std::string&) {}

}  // namespace rzk
