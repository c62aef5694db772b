/* libvisionloader: an empty stand-in. libsypolygon names it among its needed
 * libraries but calls nothing in it. ISO C wants at least one declaration. */
typedef int sy_visionloader_empty;
