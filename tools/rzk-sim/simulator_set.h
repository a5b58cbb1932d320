#pragma once
// Several simulated devices in one process: each on its own pseudo-terminal,
// with its own worker thread, its own settings and its own copy of the same
// options (faults, pacing, clock). Tests and benchmarks that work on many
// ports at once start them together and hand the port paths on.
//
// A link (Options::link) is numbered per device (NumberedLink). With more
// than one device each notice is preceded by its device's port path, so that
// the lines of several devices on one standard error are told apart.
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "rzk-sim/simulator.h"

namespace rzk::sim {

// The link of device index (0-based) of count. One device: the link itself.
// Several: the number at the end of the link counted up from its value
// (/dev/ttyRZKSIM0, /dev/ttyRZKSIM1, ...), or the index put behind a link
// that ends in no digit (/tmp/ttyRZK0, /tmp/ttyRZK1, ...). Empty stays empty.
std::string NumberedLink(const std::string& link, std::size_t index, std::size_t count);

class SimulatorSet {
public:
    // count devices (at least one) from the same options.
    SimulatorSet(std::size_t count, const Options& options);
    ~SimulatorSet();
    SimulatorSet(const SimulatorSet&) = delete;
    SimulatorSet& operator=(const SimulatorSet&) = delete;

    // Starts every device in order. When one fails, those already started are
    // stopped and the error is thrown on (std::system_error, std::runtime_error).
    void Start();
    // Stops every device (each removes its own link).
    void Stop();

    std::size_t Size() const { return devices_.size(); }
    Simulator& operator[](std::size_t index) { return *devices_.at(index); }
    const Simulator& operator[](std::size_t index) const { return *devices_.at(index); }
    // The slave paths in device order (valid after Start).
    std::vector<std::string> SlavePaths() const;

private:
    std::vector<std::unique_ptr<Simulator>> devices_;
};

}  // namespace rzk::sim
