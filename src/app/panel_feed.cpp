/*
 * Keeps the phone numbers that the main window's phone panel reads and passes them on to the well,
 * drainage and allowed-commands windows. The constructor stores each read in numbers_ by slot and
 * ignores indices outside 0..4. Each Feed hands the window every stored number and then connects
 * it for later reads. TForm5 is also connected to device table reads.
 */
#include "app/panel_feed.h"

#include "ui/main/device_table_panel.h"
#include "ui/main/main_window.h"
#include "ui/main/phone_panel.h"
#include "ui/settings/allowed_commands/allowed_commands_window.h"
#include "ui/settings/drainage/drainage_window.h"
#include "ui/settings/wells/well_window.h"

namespace rzk {

namespace {
// The numbers read so far, then every later read.
template <typename Window>
void FeedNumbers(TPhonePanel& panel, const std::array<std::optional<QString>, 5>& numbers, Window& window)
{
    // Slots not read yet are skipped.
    for (std::size_t i = 0; i < numbers.size(); ++i)
        if (numbers[i])
            window.SetNumber(static_cast<int>(i), *numbers[i]);
    // The window is the receiver, so Qt drops this connection when the window is destroyed.
    QObject::connect(&panel, &TPhonePanel::PhoneNumberRead, &window, &Window::SetNumber);
}
}  // namespace

TPanelFeed::TPanelFeed(TForm1& form) : form_(form)
{
    QObject::connect(&form.PhonePanel(), &TPhonePanel::PhoneNumberRead, &form,
                     [this](int index, const QString& digits) {
                         if (index >= 0 && index < static_cast<int>(numbers_.size()))
                             numbers_[static_cast<std::size_t>(index)] = digits;
                     });
}

void TPanelFeed::Feed(TForm4& window)
{
    FeedNumbers(form_.PhonePanel(), numbers_, window);
}

void TPanelFeed::Feed(TForm5& window)
{
    FeedNumbers(form_.PhonePanel(), numbers_, window);
    // The units are listed only while the window shows (it reads the table then).
    QObject::connect(&form_.DeviceTablePanel(), &TDeviceTablePanel::DeviceTableRead, &window, &TForm5::SetUnitList);
}

void TPanelFeed::Feed(TForm6& window)
{
    FeedNumbers(form_.PhonePanel(), numbers_, window);
}

}  // namespace rzk
