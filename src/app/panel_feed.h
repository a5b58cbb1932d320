#pragma once
// What the main window's panels read from the device and other windows show:
// the telephone numbers (the well, drainage and allowed-commands windows) and
// the device table (the drainage window's units). A window made after a read
// gets the numbers read so far when it is made, and every later read by
// signal, as if it had existed from the start.
#include <QString>

#include <array>
#include <optional>

namespace rzk {

class TForm1;
class TForm4;
class TForm5;
class TForm6;

class TPanelFeed {
public:
    // Follows the main window's panels from now on.
    explicit TPanelFeed(TForm1& form);

    void Feed(TForm4& window);
    void Feed(TForm5& window);
    void Feed(TForm6& window);

private:
    TForm1& form_;
    std::array<std::optional<QString>, 5> numbers_;  // as last read, by slot
};

}  // namespace rzk
