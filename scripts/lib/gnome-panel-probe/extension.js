// Tells the tests of a GNOME test session (scripts/run-in-gnome-session --tray) what the top bar shows of
// status items, as the shell draws it, which no other client can see: on the shell's own bus name, at
// /org/quorvel/PanelProbe, org.quorvel.PanelProbe.StatusIcons() answers with a JSON list, one entry
// for each status icon the AppIndicator extension shows:
//
//   {"item": [bus name, object path], "box": [x, y, width, height],
//    "menu": null, or while its menu is open [{"text", "enabled", "box"}…]}
//
// item: the status item the icon shows; boxes in logical screen coordinates; a menu's separators are
// left out.
'use strict';

const { Gio } = imports.gi;
const Main = imports.ui.main;
const PopupMenu = imports.ui.popupMenu;

const PROBE_XML = `
<node>
  <interface name="org.quorvel.PanelProbe">
    <method name="StatusIcons"><arg name="icons" type="s" direction="out"/></method>
  </interface>
</node>`;

function box(actor) {
    const [x, y] = actor.get_transformed_position();
    const [width, height] = actor.get_transformed_size();
    return [x, y, width, height].map(Math.round);
}

function rows(menu) {
    return menu._getMenuItems()
        .filter(item => item.visible && !(item instanceof PopupMenu.PopupSeparatorMenuItem))
        .map(item => ({ text: item.label?.text ?? '', enabled: item.sensitive, box: box(item) }));
}

class PanelProbe {
    StatusIcons() {
        return JSON.stringify(Object.entries(Main.panel.statusArea)
            .filter(([id, button]) => id.startsWith('appindicator-') && button.visible)
            .map(([, button]) => ({
                item: [button._indicator.busName, button._indicator._proxy.g_object_path],
                box: box(button),
                menu: button.menu.isOpen ? rows(button.menu) : null,
            })));
    }
}

let exported = null;

function init() {}

function enable() {
    exported = Gio.DBusExportedObject.wrapJSObject(PROBE_XML, new PanelProbe());
    exported.export(Gio.DBus.session, '/org/quorvel/PanelProbe');
}

function disable() {
    exported.unexport();
    exported = null;
}
