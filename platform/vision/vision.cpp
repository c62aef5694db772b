// libvision stand-in.
