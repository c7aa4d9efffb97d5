#pragma once
// What the keep-alive and the automatic reconnection see of the address book.
// The data facade answers; tests give a roster of their own.
#include <memory>
#include <vector>

class QV_cUserInfo;

class SiteRoster {
 public:
  virtual ~SiteRoster() = default;
  // Whether somebody is logged on (any thread).
  virtual bool IsLoggedOn() const = 0;
  // Every DVR in list order, shared, so one deleted meanwhile stays valid
  // until the caller lets it go (any thread).
  virtual std::vector<std::shared_ptr<QV_cUserInfo>> Sites() const = 0;
  // Every DVR group by group, by position in its group, as the tree shows
  // them (user-interface thread: it reads the sites' group names).
  virtual std::vector<std::shared_ptr<QV_cUserInfo>> SitesInTreeOrder() const = 0;
  // Whether site is still in the address book (user-interface thread, where
  // sites are deleted). Never reads through site: it may have been freed.
  virtual bool IsListed(const QV_cUserInfo* site) const = 0;
};
