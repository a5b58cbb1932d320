// Seen only by the areas that use Qt Core alone (the link, the serial port):
// a Gui or Widgets header reached through Qt's include root stops here.
#error "this area uses Qt Core only: no Gui or Widgets header"
