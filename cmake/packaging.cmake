# `make package` builds one Debian package of everything `cmake --install` places.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quorvel)
set(CPACK_PACKAGE_VENDOR "Quorvel")
set(CPACK_PACKAGE_CONTACT "Quorvel developers <quorvel@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Screen capture, image annotation and file date shifting")
set(CPACK_PACKAGE_DESCRIPTION "Quorvel lives in the system tray. It captures a region or a whole display to the \
clipboard, the Desktop, a file or its editor; annotates images with shapes, arrows and text; and shifts the \
created, modified and accessed dates of files and the dates embedded in photos and videos.")
set(CPACK_PACKAGING_INSTALL_PREFIX "${CMAKE_INSTALL_PREFIX}")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
# Shared-library dependencies are read off the binaries; what is loaded at run time is named here, with
# the icon theme in which the desktop finds the program's icons by name (tray hosts among them).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The platform themes give Save As the desktop's own file dialog: GTK's on GNOME, Cinnamon, MATE and
# Xfce, the portal's file chooser where QT_QPA_PLATFORMTHEME=xdgdesktopportal or in a sandbox.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "perl, libimage-exiftool-perl, xdg-utils, qt6-image-formats-plugins, libqt6svg6, qt6-qpa-plugins, qt6-wayland, qt6-gtk-platformtheme, tesseract-ocr-eng, hicolor-icon-theme")
# quorvel-finder tells the user of a request it could not carry out through a desktop notification.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-xdgdesktopportal-platformtheme, libnotify-bin")
include(CPack)
