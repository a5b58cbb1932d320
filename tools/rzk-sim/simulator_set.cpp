#include "rzk-sim/simulator_set.h"

#include <cstdio>
#include <stdexcept>

namespace rzk::sim {

namespace {

// A trailing number longer than this is not counted up: the index goes behind it.
constexpr std::size_t kMaxLinkDigits = 9;

}  // namespace

std::string NumberedLink(const std::string& link, std::size_t index, std::size_t count)
{
    if (link.empty() || count <= 1)
        return link;
    const std::size_t last = link.find_last_not_of("0123456789");
    const std::size_t stemEnd = last == std::string::npos ? 0 : last + 1;
    const std::size_t tail = link.size() - stemEnd;
    if (tail == 0 || tail > kMaxLinkDigits)
        return link + std::to_string(index);
    const unsigned long long first = std::stoull(link.substr(stemEnd));
    return link.substr(0, stemEnd) + std::to_string(first + index);
}

SimulatorSet::SimulatorSet(std::size_t count, const Options& options)
{
    if (count == 0)
        throw std::invalid_argument("SimulatorSet: no devices");
    devices_.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        Options own = options;
        own.link = NumberedLink(options.link, i, count);
        if (count > 1) {
            // The device's path in front of its notices. devices_ is complete
            // before any worker starts, and the path is set before its worker
            // starts, so the worker reads both without a lock.
            auto notice = options.notice;
            own.notice = [this, i, notice](const std::string& text) {
                const std::string line = devices_[i]->SlavePath() + ": " + text;
                if (notice)
                    notice(line);
                else {
                    std::fputs(line.c_str(), stderr);
                    std::fflush(stderr);
                }
            };
        }
        devices_.push_back(std::make_unique<Simulator>(std::move(own)));
    }
}

SimulatorSet::~SimulatorSet()
{
    Stop();
}

void SimulatorSet::Start()
{
    try {
        for (auto& device : devices_)
            device->Start();
    } catch (...) {
        Stop();
        throw;
    }
}

void SimulatorSet::Stop()
{
    for (auto& device : devices_)
        device->Stop();
}

std::vector<std::string> SimulatorSet::SlavePaths() const
{
    std::vector<std::string> paths;
    paths.reserve(devices_.size());
    for (const auto& device : devices_)
        paths.push_back(device->SlavePath());
    return paths;
}

}  // namespace rzk::sim
