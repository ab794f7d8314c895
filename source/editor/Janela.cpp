// The X11 declarations the framework keeps behind this switch, in this file only.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "Janela.h"

bool estaNaTela (const juce::Component& componente)
{
    if (! componente.isShowing())
        return false;
#if JUCE_LINUX || JUCE_BSD
    auto* peer = componente.getPeer();
    auto* sistema = juce::XWindowSystem::getInstanceWithoutCreating();
    if (peer == nullptr || sistema == nullptr || sistema->getDisplay() == nullptr)
        return true;
    juce::XWindowSystemUtilities::ScopedXLock trava;
    XWindowAttributes atributos {};
    if (juce::X11Symbols::getInstance()->xGetWindowAttributes (sistema->getDisplay(), (::Window) (juce::pointer_sized_uint) peer->getNativeHandle(),
                                                               &atributos) == 0)
        return true;
    return atributos.map_state == IsViewable;
#else
    return true;
#endif
}
